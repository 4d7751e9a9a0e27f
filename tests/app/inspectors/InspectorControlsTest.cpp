// The inspector kit: number fields reading the locale's numbers and refusing infinity and NaN,
// stepper labels in a fixed format, sliders over their scaled range, the colour conversions, the
// field bindings' refresh writing nothing and leaving the text being typed alone, and the
// rich-text hint whose key is the string tables' key byte for byte and which follows a change of
// language.
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>

#include <cstring>
#include <limits>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/RichTextHint.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/QtTestMain.hpp"

namespace inspector_controls_test {

using namespace lumetrax;
using namespace lumetrax::testing;

// Most slots drive a single control without a pane: local variables play the stored value, and the
// callbacks given to the control write to them or count the writes. Only the language test needs
// an EditingFixture.
class InspectorControlsTest : public QObject {
    Q_OBJECT

private slots:
    void numberFieldRead_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("value");
        // For rows that do not read, the value column is a filler that the test never compares.
        QTest::newRow("en decimal") << "en_US"
                                    << "2.5" << true << 2.5;
        QTest::newRow("de decimal comma") << "de_DE"
                                          << "2,5" << true << 2.5;
        // The comma is a group separator here but the decimal sign in the German row above, so the
        // same character gives 1000 or 2.5 depending on the locale.
        QTest::newRow("en grouping") << "en_US"
                                     << "1,000" << true << 1000.0;
        QTest::newRow("exponent") << "en_US"
                                  << "1e-3" << true << 0.001;
        QTest::newRow("blanks") << "en_US"
                                << " 4 " << true << 4.0;
        QTest::newRow("inf") << "en_US"
                             << "inf" << false << 0.0;
        QTest::newRow("-inf") << "en_US"
                              << "-inf" << false << 0.0;
        QTest::newRow("nan") << "en_US"
                             << "nan" << false << 0.0;
        // A well-formed number, but beyond the largest double, about 1.8e308, so it would become
        // infinity.
        QTest::newRow("overflow") << "en_US"
                                  << "1e999" << false << 0.0;
        QTest::newRow("de inf") << "de_DE"
                                << "inf" << false << 0.0;
        QTest::newRow("letters") << "en_US"
                                 << "abc" << false << 0.0;
        QTest::newRow("empty") << "en_US"
                               << "" << false << 0.0;
    }
    void numberFieldRead() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, value);
        // The locale is passed in explicitly, so the rows give the same result whatever locale the
        // tests run under.
        const auto read = NumberField::read(text, QLocale(locale));
        QCOMPARE(read.has_value(), reads);
        // An empty optional must not be read, hence the condition.
        if (reads) QCOMPARE(*read, value);
    }

    void numberFieldRefusesNonFiniteText() {
        double stored = 3;
        int writes = 0;
        NumberField field(stored, [&](double v) {
            stored = v;
            ++writes;
        });
        // Each text is committed with Return, after which the field must show the stored 3 again.
        // typeInto first empties the field, so the count of zero writes also covers the moment
        // when it is blank.
        for (const char* junk : {"inf", "nan", "1e400", "x"}) {
            typeInto(&field, QString::fromUtf8(junk));
            QCOMPARE(stored, 3.0);
            QCOMPARE(field.text(), localNumber(3));
        }
        QCOMPARE(writes, 0);
        typeInto(&field, localNumber(0.25));
        QCOMPARE(stored, 0.25);
        // Several keys were pressed but one write arrived: the field writes on commit, not with
        // each key.
        QCOMPARE(writes, 1);
    }

    void stepperLabel() {
        // The number comes in as text already formatted, so the label keeps the trailing zero of
        // "1.50".
        QCOMPARE(Stepper::labelText("Line Width", "1.50", " pt"), QString("Line Width: 1.50 pt"));
        QCOMPARE(Stepper::labelText("Minor Ticks", "4"), QString("Minor Ticks: 4"));
    }

    void sliderScale() {
        ScaledSlider slider(0.05, 1.0);
        QSignalSpy spy(&slider, &ScaledSlider::scaledValueChanged);
        slider.setScaledValue(0.35);
        QCOMPARE(spy.count(), 0);  // filling writes nothing
        // The slider holds whole positions, so 0.35 is met only to the nearest one. With 1000
        // steps over a width of 0.95, one step is 0.00095; position 316 gives 0.3502.
        QVERIFY(std::abs(slider.scaledValue() - 0.35) < 1e-3);
        slider.setScaledValue(std::numeric_limits<double>::quiet_NaN());
        // NaN has no place on the scale and goes to the low end; a value above the range, such as
        // 7 below, is held at the high end.
        QCOMPARE(slider.scaledValue(), 0.05);
        slider.setScaledValue(7);
        QCOMPARE(slider.scaledValue(), 1.0);
        // Moving the slider itself, unlike setScaledValue, counts as an edit and emits. Position
        // 500 is the middle: 0.05 + 0.95 / 2 = 0.525. The count of 1 also shows that none of the
        // earlier fills emitted.
        slider.setValue(500);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.front().front().toDouble(), 0.525);
    }

    void colorConversions() {
        const RGBAColor c(0.2, 0.4, 0.6, 0.8);
        const RGBAColor back = ColorButton::fromQColor(ColorButton::toQColor(c));
        // QColor keeps each channel in 16 bits, so a round trip is exact only to a small rounding
        // error.
        QVERIFY(std::abs(back.r - 0.2) < 1e-4 && std::abs(back.g - 0.4) < 1e-4 && std::abs(back.b - 0.6) < 1e-4 &&
                std::abs(back.a - 0.8) < 1e-4);
        // A colour given in another model has to be converted to RGB first: full magenta and
        // yellow make pure red.
        QCOMPARE(ColorButton::fromQColor(QColor::fromCmykF(0, 1, 1, 0)), RGBAColor(1, 0, 0, 1));
        // A default QColor is invalid and falls back to black.
        QCOMPARE(ColorButton::fromQColor(QColor()), RGBAColor::black);
    }

    void refreshKeepsTheTypedText() {
        QString stored = "ab";
        FieldBindings fields;
        QLineEdit* field = fields.text([&] { return stored; }, [&](const QString& t) { stored = t; });
        // The writer fails the test if it is called: ticking the box during a refresh must not be
        // taken for a user's edit.
        auto* box = fields.toggle(
            "On", [] { return true; }, [](bool) { QFAIL("a refresh wrote"); });
        fields.refresh();
        QCOMPARE(field->text(), QString("ab"));
        QVERIFY(box->isChecked());
        field->setCursorPosition(1);
        QTest::keyClicks(field, "X");
        QCOMPARE(stored, QString("aXb"));
        // The stored text equals the text shown, so the refresh must leave the field alone.
        // Setting it again would send the cursor to the end, position 3, in the middle of typing.
        fields.refresh();
        QCOMPARE(field->cursorPosition(), 2);
        stored = "new";
        fields.refresh();
        QCOMPARE(field->text(), QString("new"));
        // Neither widget was given a parent here, so the test deletes both.
        delete field;
        delete box;
    }

    void hintKeyMatchesTheTables() {
        // The α is written as its two UTF-8 bytes, so the comparison does not depend on how the
        // source file is encoded.
        static const char english[] =
            "Formatting: \\+(2) superscript, \\-(2) subscript, \\g(a) Greek \xCE\xB1, \\b( ) bold, \\i( ) italic.";
        QCOMPARE(RichTextHint::key().toUtf8(), QByteArray(english));
        // Counts bytes, not characters: α takes two, so the 89 bytes are 88 characters.
        QCOMPARE(RichTextHint::key().toUtf8().size(), 89);
        bool found = false;
        for (L10n::Table table : {L10n::Table::first, L10n::Table::second, L10n::Table::third})
            for (const L10nRow& row : L10n::rows(table))
                if (std::strcmp(row.english, english) == 0) found = true;
        QVERIFY(found);
        QVERIFY(L10n::text(RichTextHint::key(), Lang::chinese) != RichTextHint::key());
    }

    void hintFollowsTheLanguage() {
        EditingFixture f(Project{});
        f->setLanguage(AppLanguage::en);
        // The hint is made while English is set; the two later changes must reach the existing
        // label without building it again.
        RichTextHint hint(*f);
        QCOMPARE(hint.text(), RichTextHint::key());
        f->setLanguage(AppLanguage::zh);
        QCOMPARE(hint.text(), L10n::text(RichTextHint::key(), Lang::chinese));
        f->setLanguage(AppLanguage::ja);
        QCOMPARE(hint.text(), L10n::text(RichTextHint::key(), Lang::japanese));
    }
};

LUMETRAX_TEST_MAIN(InspectorControlsTest)

}  // namespace inspector_controls_test

#include "InspectorControlsTest.moc"
