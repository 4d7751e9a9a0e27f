// The fit function editor: the working copy of a built-in or user function, Detect Parameters
// (formula order, existing parameters kept with their settings, others dropped), Add Parameter's
// names, the validation row and the save button, the category picker with a category of the
// user's own, derived quantities, the trimmed name handed to the save action, and Cancel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/dialogs/fitting/FunctionEditorView.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/state/StateTestSupport.hpp"
#include "support/QtTestMain.hpp"

namespace function_editor_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Each call builds an equal function with the same id, so tests can compare an edited one with a
// fresh call. The three parameters play different parts: y0 has a word as its initial value, A is
// fixed with bounds 0 to 10 so that lost settings would show, and "old" is the one that gets
// dropped or renamed.
CustomFitFunction userFunction() {
    return CustomFitFunction(
        "0B9E4F2C-1111-4222-8333-444455556666", "Mine", "User Defined", "y0 + A*exp(-x/old)",
        {FitParameter("y0", "ylast"), FitParameter("A", "5", true, 0.0, 10.0), FitParameter("old", "1")}, {}, "",
        false);
}

// Keeps the order of the list, since the tests check order as well as content.
std::vector<std::string> names(const std::vector<FitParameter>& parameters) {
    std::vector<std::string> out;
    for (const auto& p : parameters) out.push_back(p.name);
    return out;
}

// Replaces the whole text but leaves the parameter list to the test, which has to click Detect
// Parameters when it wants the list to follow.
void setFormula(FunctionEditorView& editor, const QString& formula) {
    editor.formulaEditor()->setPlainText(formula);
}

// Gives an empty string when no message shows, even if the hidden label still holds an old text. A
// label in a window that is not shown also counts as hidden, so the editor must be shown before
// this means anything.
QString validationText(FunctionEditorView& editor) {
    QLabel* label = editor.validationLabel();
    return label->isVisible() ? label->text() : QString();
}

}  // namespace

class FunctionEditorSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("FunctionEditorSheetTest"); }
    void init() { folder.setUpTest(); }

    // Confirming a built-in hands over a changed name and category with everything else as it was.
    // The editor does not turn the function into a user function itself; it leaves the id and the
    // flag for the receiver to act on.
    void aBuiltInOpensAsACopy() {
        StateUnderTest state;
        const CustomFitFunction builtIn = CustomFitFunction::library().front();
        std::vector<CustomFitFunction> saved;
        // The save action only collects what it is given, so the size of the list also tells how
        // often it was called.
        FunctionEditorView editor(
            *state, builtIn, [&](const CustomFitFunction& f) { saved.push_back(f); }, nullptr);
        editor.show();
        QCOMPARE(editor.size(), QSize(720, 680));
        QCOMPARE(editor.titleLabel()->text(), QStringLiteral("Save a Copy of a Built-in Function"));
        QCOMPARE(editor.nameField()->text(), QStringLiteral("ExpDec1 (copy)"));
        // The copy is filed under the user's category from the start, not under that of the
        // built-in.
        QCOMPARE(editor.categoryPicker()->currentData().toString(), QStringLiteral("User Defined"));
        QCOMPARE(editor.categoryPicker()->count(), 9);
        QCOMPARE(editor.formulaEditor()->toPlainText(), QStringLiteral("y0 + A1*exp(-x/t1)"));
        QCOMPARE(editor.parameterTable()->rowCount(), 3);
        QVERIFY(editor.parameterTable()->editableNames());
        QVERIFY(!editor.parameterTable()->showsPreview());
        // A field at index 1 exists only if the second derived quantity was taken over as well.
        QVERIFY(editor.derivedNameField(1));
        QVERIFY(editor.confirmButton()->isEnabled());

        QTest::mouseClick(editor.confirmButton(), Qt::LeftButton);
        QCOMPARE(saved.size(), std::size_t{1});
        // Id and flag stay the built-in's, so that the library makes the copy.
        QCOMPARE(saved[0].id, builtIn.id);
        QVERIFY(saved[0].builtIn);
        QCOMPARE(saved[0].name, std::string("ExpDec1 (copy)"));
        QCOMPARE(saved[0].category, std::string("User Defined"));
        QCOMPARE(saved[0].parameters, builtIn.parameters);
        QCOMPARE(saved[0].derived, builtIn.derived);
        // Saving also closes the editor.
        QVERIFY(!editor.isVisible());
    }

    // Every row starts from the same user function with y0, A and "old", so "old" has to vanish
    // each time, and the expected list follows the first appearance of each name in the formula.
    // Function names such as exp are not proposed.
    void detectKeepsWhatStaysAndDropsTheRest_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("formula order") << "y0 + A*exp(-x/t)" << QStringList{"y0", "A", "t"};
        // The left side of an equation is not part of the model, so y must not become a parameter.
        QTest::newRow("with y =") << "y = y0 + A*exp(-x/t)" << QStringList{"y0", "A", "t"};
        // Only x, pi and e are withheld: the physical constants are proposed like any name (built-in
        // models fit "qe" as the adsorbed amount), and a parameter takes precedence over a constant.
        QTest::newRow("constants that can be parameters")
            << "A*exp(-x/(R*T)) + h*c + pi*e*kB*NA*qe" << QStringList{"A", "R", "T", "h", "c", "kB", "NA", "qe"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    // For "y0 + A*exp(-x/t)" the result is y0 and A unchanged, and t as a new parameter with the
    // initial value "1". Comparing whole parameters, not only names, catches a detection that
    // rebuilds the list from scratch.
    void detectKeepsWhatStaysAndDropsTheRest() {
        QFETCH(QString, formula);
        QFETCH(QStringList, expected);
        StateUnderTest state;
        // No save action is given, because this test only looks at the button's state and never
        // confirms.
        FunctionEditorView editor(*state, userFunction(), {}, nullptr);
        editor.show();
        setFormula(editor, formula);
        QTest::mouseClick(editor.detectButton(), Qt::LeftButton);
        const auto& parameters = editor.model().function().parameters;
        QStringList got;
        for (const auto& name : names(parameters)) got << QString::fromStdString(name);
        QCOMPARE(got, expected);
        QCOMPARE(editor.parameterTable()->rowCount(), static_cast<int>(expected.size()));
        for (const FitParameter& p : parameters) {
            if (p.name == "A") {
                // Kept with its initial value, fixed flag and bounds.
                QCOMPARE(p, userFunction().parameters[1]);
            } else if (p.name == "y0") {
                QCOMPARE(p, userFunction().parameters[0]);
            } else {
                // A name the function did not have before starts with the plain default: initial
                // value "1", and neither fixed nor bounded.
                QCOMPARE(p, FitParameter(p.name, "1"));
            }
        }
        // An empty formula detects nothing, and a function without parameters cannot be fitted, so
        // the editor says so and refuses to save.
        if (expected.isEmpty()) {
            QCOMPARE(validationText(editor), QStringLiteral("The function has no parameters"));
            QVERIFY(!editor.confirmButton()->isEnabled());
        } else {
            QCOMPARE(validationText(editor), QString());
            QVERIFY(editor.confirmButton()->isEnabled());
        }
    }

    // The new name is "p" and the count plus one, without a look at the names in use. Two
    // parameters p1 and p3 therefore give a second p3, and the validation row has to catch the
    // clash.
    void addParameterNamesByCount() {
        StateUnderTest state;
        CustomFitFunction f = userFunction();
        // The formula uses both names, so the editor starts out valid and the later message can
        // come only from the added parameter.
        f.formula = "p1 + p3*x";
        f.parameters = {FitParameter("p1", "1"), FitParameter("p3", "1")};
        FunctionEditorView editor(*state, f, {}, nullptr);
        editor.show();
        QCOMPARE(validationText(editor), QString());
        QTest::mouseClick(editor.addParameterButton(), Qt::LeftButton);
        QCOMPARE(names(editor.model().function().parameters), (std::vector<std::string>{"p1", "p3", "p3"}));
        QCOMPARE(editor.model().function().parameters[2], FitParameter("p3", "1"));
        QCOMPARE(validationText(editor), QStringLiteral("Parameter names must be different"));
        QVERIFY(!editor.confirmButton()->isEnabled());
        // Renaming one in the grid clears the message.
        editor.parameterTable()->nameField(2)->setFocus();
        // Selecting first makes the typed letter replace "p3" instead of being added to it.
        editor.parameterTable()->nameField(2)->selectAll();
        QTest::keyClicks(editor.parameterTable()->nameField(2), "q");
        // The formula does not mention q, so this also shows that an unused parameter does not
        // block saving.
        QCOMPARE(validationText(editor), QString());
        QVERIFY(editor.confirmButton()->isEnabled());

        // An empty list gets p1.
        FunctionEditorView empty(*state, CustomFitFunction("id", "E", "User Defined", "", {}, {}, "", false), {},
                                 nullptr);
        QTest::mouseClick(empty.addParameterButton(), Qt::LeftButton);
        QCOMPARE(names(empty.model().function().parameters), std::vector<std::string>{"p1"});
    }

    // Walks one editor through invalid and valid states by typing, so each message must appear and
    // disappear with the edit that causes it. The save button follows the validation row, but also
    // depends on the name, which has no message of its own.
    void theValidationMessagesAndTheName() {
        StateUnderTest state;
        std::vector<CustomFitFunction> saved;
        FunctionEditorView editor(
            *state, userFunction(), [&](const CustomFitFunction& f) { saved.push_back(f); }, nullptr);
        editor.show();
        QCOMPARE(editor.titleLabel()->text(), QStringLiteral("Fitting Function Builder"));
        QVERIFY(editor.confirmButton()->isEnabled());

        editor.parameterTable()->nameField(2)->setFocus();
        editor.parameterTable()->nameField(2)->selectAll();
        QTest::keyClicks(editor.parameterTable()->nameField(2), "x");
        // Two things are wrong at this point, as the formula's "old" has lost its parameter too.
        // The message about x comes first.
        QCOMPARE(validationText(editor),
                 QStringLiteral("\u201cx\u201d is the independent variable and cannot be a parameter"));
        editor.parameterTable()->nameField(2)->selectAll();
        QTest::keyClicks(editor.parameterTable()->nameField(2), "t");
        // With a permitted name the other problem comes through: the formula still refers to
        // "old", and the message names it.
        QVERIFY(validationText(editor).contains(QStringLiteral("old")));
        QVERIFY(!editor.confirmButton()->isEnabled());
        editor.parameterTable()->nameField(2)->selectAll();
        QTest::keyClicks(editor.parameterTable()->nameField(2), "old");
        QCOMPARE(validationText(editor), QString());

        // A blank name keeps saving disabled without a message.
        editor.nameField()->selectAll();
        QTest::keyClicks(editor.nameField(), "  \t ");
        QVERIFY(!editor.confirmButton()->isEnabled());
        QCOMPARE(validationText(editor), QString());
        // Return must respect the disabled button, otherwise the keyboard would save a function
        // without a name.
        QTest::keyClick(&editor, Qt::Key_Return);
        QVERIFY(saved.empty());

        editor.nameField()->selectAll();
        // The white space around the name is typed on purpose: the field accepts it, and it is cut
        // off when the function is handed over.
        QTest::keyClicks(editor.nameField(), "  My decay\t");
        QVERIFY(editor.confirmButton()->isEnabled());
        editor.notesField()->setPlainText(QStringLiteral("first line\nsecond"));
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(saved.size(), std::size_t{1});
        QCOMPARE(saved[0].name, std::string("My decay"));
        // A user function keeps its id and stays a user function, so the receiver can recognise it
        // as the one that was opened.
        QCOMPARE(saved[0].id, userFunction().id);
        QVERIFY(!saved[0].builtIn);
        QCOMPARE(saved[0].notes, std::string("first line\nsecond"));
        QCOMPARE(names(saved[0].parameters), (std::vector<std::string>{"y0", "A", "old"}));
    }

    // The picker normally offers nine categories. One it does not know is added as a tenth entry
    // at index 9 and selected; without that, opening and saving the function would move it to
    // another category.
    void aCategoryOfTheUsersOwnIsKept() {
        StateUnderTest state;
        CustomFitFunction f = userFunction();
        f.category = "Lab models";
        std::vector<CustomFitFunction> saved;
        FunctionEditorView editor(
            *state, f, [&](const CustomFitFunction& g) { saved.push_back(g); }, nullptr);
        editor.show();
        QCOMPARE(editor.categoryPicker()->count(), 10);
        QCOMPARE(editor.categoryPicker()->itemText(9), QStringLiteral("Lab models"));
        QCOMPARE(editor.categoryPicker()->currentIndex(), 9);
        QTest::mouseClick(editor.confirmButton(), Qt::LeftButton);
        QCOMPARE(saved.at(0).category, std::string("Lab models"));
    }

    // Rows are addressed by position, so removing the middle one of d0, d1 and d2 moves d2 up to
    // index 1 and leaves nothing at index 2. Fields, model and saved function must all agree on
    // that.
    void derivedQuantitiesAreAddedAndRemoved() {
        StateUnderTest state;
        std::vector<CustomFitFunction> saved;
        FunctionEditorView editor(
            *state, userFunction(), [&](const CustomFitFunction& g) { saved.push_back(g); }, nullptr);
        editor.show();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(editor.addDerivedButton(), Qt::LeftButton);
            // The row just added is the last one, so its index equals the loop counter.
            QTest::keyClicks(editor.derivedNameField(i), QStringLiteral("d%1").arg(i));
            QTest::keyClicks(editor.derivedExpressionField(i), QStringLiteral("A*%1").arg(i));
        }
        QTest::mouseClick(editor.derivedRemoveButton(1), Qt::LeftButton);
        QCOMPARE(editor.model().function().derived, (std::vector<DerivedQuantity>{{"d0", "A*0"}, {"d2", "A*2"}}));
        QCOMPARE(editor.derivedNameField(1)->text(), QStringLiteral("d2"));
        // Asking for a row past the end gives null, which shows that the third row is really gone.
        QVERIFY(!editor.derivedNameField(2));
        QTest::mouseClick(editor.confirmButton(), Qt::LeftButton);
        QCOMPARE(saved.at(0).derived, (std::vector<DerivedQuantity>{{"d0", "A*0"}, {"d2", "A*2"}}));
    }

    void cancelHandsNothingBack() {
        StateUnderTest state;
        int calls = 0;
        FunctionEditorView editor(
            *state, userFunction(), [&](const CustomFitFunction&) { ++calls; }, nullptr);
        editor.show();
        // The formula is changed first, so there is an edit to throw away; Escape must then close
        // the editor without calling the save action.
        setFormula(editor, QStringLiteral("a*x"));
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        QCOMPARE(calls, 0);
    }
};

LUMETRAX_TEST_MAIN(FunctionEditorSheetTest)

}  // namespace function_editor_sheet_test

#include "FunctionEditorSheetTest.moc"
