// The parameter grid of the fit dialogs: bound fields shown with "%g" and read with the C-locale
// number reader (whatever the process locale), preview cells "%.4g" or "—", the columns each
// setting brings, rows matched to a preview of another length, typing, the fixed flag and
// removing rows.
#include <clocale>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/state/StateTestSupport.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"

namespace parameter_table_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace parameter_table_test
// Checks how ParameterTable shows, reads and stores fit parameters. The data-driven tests pass
// text and optional numbers from a _data slot to the slot of the same name, which calls the static
// conversion functions without building a table. The other tests build a table over a fresh
// StateUnderTest, fill it with setParameters, then read cells back or act on them with simulated
// keys and clicks. An edit reaches parameters() before the field is left, and editingFinished then
// puts the stored form into the field. The metatype macro specialises a Qt template at global
// scope, so the namespace is closed around it.
Q_DECLARE_METATYPE(std::optional<double>)
namespace parameter_table_test {

namespace {

// The rows differ where the tests need it: "A" is fixed with a lower bound of 0, which must not
// look like a missing bound, and "t" has no lower bound but an upper one of 1e6, which "%g" turns
// into "1e+06".
std::vector<FitParameter> threeParameters() {
    return {FitParameter("y0", "ylast"), FitParameter("A", "yfirst-ylast", true, 0.0),
            FitParameter("t", "xrange/3", false, std::nullopt, 1e6)};
}

// Types into a field as the user does and ends the editing as leaving the field does.
void typeInto(QLineEdit* field, const QString& text) {
    // A null field is reported here before it is used; the return leaves only this helper, not the
    // calling test.
    QVERIFY(field);
    field->setFocus();
    // With everything selected, the first key replaces the old text instead of being inserted into
    // it.
    field->selectAll();
    // keyClicks sends nothing for an empty string, so clearing the field takes a Backspace on the
    // selection.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Emits the signal directly, so the result does not depend on where the focus goes.
void finishEditing(QLineEdit* field) {
    emit field->editingFinished();
}

}  // namespace

class ParameterTableTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    // QtTest calls this once before the first init, and init again before each test and each data
    // row.
    void initTestCase() { folder.setUpProgram("ParameterTableTest"); }
    void init() { folder.setUpTest(); }

    // The process locale is whatever the test runs under (the suite runs it again under
    // de_DE.UTF-8); this test switches to a decimal-comma locale itself as well.
    void boundsAreShownAndReadInTheCForm_data() {
        // "typed" goes in, "bound" is the number stored, and "shown" is that number formatted
        // again, so it may differ from the typed text: "1e3" is stored as 1000 and shown as
        // "1000".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("bound");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exponent") << "1e3" << std::optional<double>(1000) << "1000";
        // "%g" changes to exponent form below 1e-4, so this gives "1.2e-05", while 0.001 in the
        // next row stays in plain form.
        QTest::newRow("small") << "0.000012" << std::optional<double>(0.000012) << "1.2e-05";
        // The letter d counts as an exponent mark: 1d-3 is 1 times 10 to the power -3.
        QTest::newRow("Fortran D") << "1d-3" << std::optional<double>(0.001) << "0.001";
        QTest::newRow("negative") << "-2.5" << std::optional<double>(-2.5) << "-2.5";
        QTest::newRow("blanks around") << " \t42\t " << std::optional<double>(42) << "42";
        // "%g" keeps six significant digits, so the text is coarser than the stored bound: reading
        // "1.23457e+06" back would give 1234570.
        QTest::newRow("seven digits") << "1234567" << std::optional<double>(1234567) << "1.23457e+06";
        // The whole text is refused; it is not read as 1 up to the comma.
        QTest::newRow("decimal comma") << "1,5" << std::optional<double>() << "";
        QTest::newRow("not a number") << "abc" << std::optional<double>() << "";
        QTest::newRow("only blanks") << "  \t" << std::optional<double>() << "";
        QTest::newRow("empty") << "" << std::optional<double>() << "";
        // The C library's strtod accepts "inf" and "nan", but a bound has to be finite, so both
        // count as no bound.
        QTest::newRow("infinity") << "inf" << std::optional<double>() << "";
        QTest::newRow("nan") << "nan" << std::optional<double>() << "";
        // 1e999 lies beyond the largest double, about 1.8e308, and is dropped instead of becoming
        // infinity.
        QTest::newRow("overflow") << "1e999" << std::optional<double>() << "";
    }
    void boundsAreShownAndReadInTheCForm() {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, bound);
        QFETCH(QString, shown);
        // The null entry means "keep the current locale". The cast gives both entries the same
        // type, which the braced list needs.
        for (const char* locale : {static_cast<const char*>(nullptr), "de_DE.UTF-8"}) {
            // A null second argument only queries. The result is copied because a later setlocale
            // call may overwrite the returned buffer.
            const std::string before = std::setlocale(LC_ALL, nullptr);
            // If the system lacks this locale, setlocale changes nothing and the second round
            // repeats the first.
            if (locale) std::setlocale(LC_ALL, locale);
            const std::optional<double> read = ParameterTable::boundFromText(typed);
            // Comparing presence first makes it certain that both optionals hold a value when they
            // are dereferenced.
            QCOMPARE(read.has_value(), bound.has_value());
            if (bound) QCOMPARE(*read, *bound);
            QCOMPARE(ParameterTable::boundText(read), shown);
            std::setlocale(LC_ALL, before.c_str());
        }
    }

    void previewCellsShowFourSignificantDigits_data() {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("shown");
        // "%.4g" uses exponent form once the decimal exponent reaches 4: 12345.678 is 1.2345678e4
        // and rounds to "1.235e+04". The -1234.5678 row has exponent 3 and stays plain as "-1235".
        QTest::newRow("exponent form") << std::optional<double>(12345.678) << "1.235e+04";
        QTest::newRow("half") << std::optional<double>(0.5) << "0.5";
        QTest::newRow("rounded") << std::optional<double>(3.14159265) << "3.142";
        QTest::newRow("small") << std::optional<double>(0.000012) << "1.2e-05";
        QTest::newRow("negative") << std::optional<double>(-1234.5678) << "-1235";
        QTest::newRow("zero") << std::optional<double>(0.0) << "0";
        // A missing value shows a dash, so it can be told from a computed zero, which shows "0".
        QTest::newRow("none") << std::optional<double>() << QStringLiteral("\u2014");
    }
    void previewCellsShowFourSignificantDigits() {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, shown);
        const std::string before = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        // A formatter that followed the process locale would give "0,5" for the half row here.
        QCOMPARE(ParameterTable::previewText(value), shown);
        std::setlocale(LC_ALL, before.c_str());
        QCOMPARE(ParameterTable::previewText(value), shown);
    }

    void theSettingsDecideTheColumns() {
        StateUnderTest state;
        // With true as second argument there is a sixth column with an empty header; with false
        // that column is missing, and so are the name fields and remove buttons.
        ParameterTable editor(*state, true);
        QCOMPARE(editor.rowCount(), 0);
        QCOMPARE(editor.headers(),
                 QStringList({"Parameter", "Initial value", "Fixed", "Lower bound", "Upper bound", ""}));

        ParameterTable fit(*state, false);
        fit.setParameters(threeParameters());
        QCOMPARE(fit.headers(), QStringList({"Parameter", "Initial value", "Fixed", "Lower bound", "Upper bound"}));
        // A non-empty preview brings in the "=" column after the initial value. The nullopt entry
        // still holds its place, so the third value stays with the third row.
        fit.setPreview({1.0, std::nullopt, 12345.678});
        QCOMPARE(fit.headers(),
                 QStringList({"Parameter", "Initial value", "=", "Fixed", "Lower bound", "Upper bound"}));
        // Without editable names: the names as text, no remove buttons.
        QVERIFY(!fit.nameField(0));
        QCOMPARE(fit.nameLabel(1)->text(), QStringLiteral("A"));
        QVERIFY(!fit.removeButton(0));
        QCOMPARE(fit.previewLabel(0)->text(), QStringLiteral("1"));
        QCOMPARE(fit.previewLabel(1)->text(), QStringLiteral("\u2014"));
        QCOMPARE(fit.previewLabel(2)->text(), QStringLiteral("1.235e+04"));
        // An empty preview takes the whole column away, so the accessor returns null rather than
        // an empty label.
        fit.setPreview({});
        QVERIFY(!fit.previewLabel(0));
        QCOMPARE(fit.headers().size(), 5);

        // The rows show the stored values; bounds as "%g", missing bounds empty under their
        // placeholders.
        QCOMPARE(fit.initialField(2)->text(), QStringLiteral("xrange/3"));
        QVERIFY(fit.fixedBox(1)->isChecked());
        QVERIFY(!fit.fixedBox(0)->isChecked());
        // Zero is a real bound and must appear as "0"; an empty field would mean no bound.
        QCOMPARE(fit.lowerField(1)->text(), QStringLiteral("0"));
        QCOMPARE(fit.upperField(2)->text(), QStringLiteral("1e+06"));
        QCOMPARE(fit.lowerField(2)->text(), QString());
        QCOMPARE(fit.lowerField(2)->placeholderText(), QStringLiteral("\u2212\u221e"));
        QCOMPARE(fit.upperField(2)->placeholderText(), QStringLiteral("+\u221e"));
    }

    void aPreviewOfAnotherLengthIsMatchedByPosition() {
        StateUnderTest state;
        ParameterTable table(*state, false);
        table.setParameters(threeParameters());
        // Values 4 and 5 have no row and are ignored; a preview never adds rows here.
        table.setPreview({1.0, 2.0, 3.0, 4.0, 5.0});
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.previewLabel(2)->text(), QStringLiteral("3"));
        // Rows past the end of the preview keep their label but with empty text, not the dash that
        // marks an entry without a value.
        table.setPreview({7.0});
        QCOMPARE(table.previewLabel(0)->text(), QStringLiteral("7"));
        QCOMPARE(table.previewLabel(1)->text(), QString());
        QCOMPARE(table.previewLabel(2)->text(), QString());
    }

    void everyEditIsWrittenThroughAtOnce() {
        StateUnderTest state;
        ParameterTable table(*state, true);
        table.setParameters(threeParameters());
        PaneHost window(table);
        QSignalSpy edits(&table, &ParameterTable::parametersEdited);

        typeInto(table.lowerField(0), "1e3");
        QCOMPARE(table.parameters()[0].lower, std::optional<double>(1000));
        // While the user types, the field keeps the text; leaving it shows the stored bound.
        QCOMPARE(table.lowerField(0)->text(), QStringLiteral("1e3"));
        finishEditing(table.lowerField(0));
        QCOMPARE(table.lowerField(0)->text(), QStringLiteral("1000"));

        // Text that is no number removes the stored bound, here 1e6, and leaving the field then
        // clears the text too.
        typeInto(table.upperField(2), "abc");
        QCOMPARE(table.parameters()[2].upper, std::optional<double>());
        finishEditing(table.upperField(2));
        QCOMPARE(table.upperField(2)->text(), QString());

        typeInto(table.lowerField(1), "");
        QCOMPARE(table.parameters()[1].lower, std::optional<double>());

        // The initial value is kept as the typed expression; it is not evaluated or checked as a
        // number.
        typeInto(table.initialField(1), "ymax*2");
        QCOMPARE(table.parameters()[1].initial, std::string("ymax*2"));
        typeInto(table.nameField(0), "base");
        QCOMPARE(table.parameters()[0].name, std::string("base"));
        QTest::mouseClick(table.fixedBox(0), Qt::LeftButton);
        QVERIFY(table.parameters()[0].fixed);
        // There are six edits above. The check is a minimum because typing several characters may
        // announce more than one change.
        QVERIFY(edits.count() >= 6);
        // The other fields of the list are untouched.
        QCOMPARE(table.parameters()[2].initial, std::string("xrange/3"));
        QCOMPARE(table.parameters()[1].fixed, true);
    }

    void anOwnersNewListReplacesTheTexts() {
        StateUnderTest state;
        ParameterTable table(*state, false);
        table.setParameters(threeParameters());
        auto changed = threeParameters();
        changed[0].initial = "ymin";
        changed[2].upper = 0.5;
        // The spy is attached after the first fill, so it watches just the replacement.
        QSignalSpy edits(&table, &ParameterTable::parametersEdited);
        table.setParameters(changed);
        QCOMPARE(table.initialField(0)->text(), QStringLiteral("ymin"));
        QCOMPARE(table.upperField(2)->text(), QStringLiteral("0.5"));
        // Only the user's edits are announced.
        QCOMPARE(edits.count(), 0);
    }

    void removingTheFirstOfThreeKeepsTheOthersInOrder() {
        StateUnderTest state;
        ParameterTable table(*state, true);
        table.setParameters(threeParameters());
        PaneHost window(table);
        QSignalSpy edits(&table, &ParameterTable::parametersEdited);
        QTest::mouseClick(table.removeButton(0), Qt::LeftButton);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.parameters()[0].name, std::string("A"));
        QCOMPARE(table.parameters()[1].name, std::string("t"));
        QCOMPARE(table.nameField(0)->text(), QStringLiteral("A"));
        // The "0" is the lower bound of "A", which shows that the bounds moved up together with
        // the name.
        QCOMPARE(table.lowerField(0)->text(), QStringLiteral("0"));
        QCOMPARE(table.nameField(1)->text(), QStringLiteral("t"));
        // The rebuilt rows write into the right elements.
        typeInto(table.initialField(1), "7");
        // Index 1 now belongs to "t", formerly index 2. A field still tied to its old index would
        // write past the end of the two-element list.
        QCOMPARE(table.parameters()[1].initial, std::string("7"));
        QCOMPARE(table.parameters()[0].initial, std::string("yfirst-ylast"));
    }

    void headersFollowTheInterfaceLanguage() {
        StateUnderTest state;
        state->setLanguage(AppLanguage::ja);
        ParameterTable table(*state, false);
        table.setPreview({1.0});
        QCOMPARE(table.headers()[1], L10n::text(QStringLiteral("Initial value"), Lang::japanese));
        // Guards against a lookup that merely returns its key, which would let the comparison
        // above pass without a translation.
        QVERIFY(table.headers()[1] != QStringLiteral("Initial value"));
        QCOMPARE(table.headers()[2], QStringLiteral("="));
    }
};

LUMETRAX_TEST_MAIN(ParameterTableTest)

}  // namespace parameter_table_test

#include "ParameterTableTest.moc"
