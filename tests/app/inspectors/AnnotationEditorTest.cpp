// The annotation editor on real widgets: the fields of each kind, positions written to their own
// fields only, the size stepper in percent (halves away from zero) and its stops, the line-width
// stops, deleting the only annotation making the list absent and returning to the page, a missing
// annotation read as a fresh one whose writes leave the list alone, non-finite text refused, and
// labels following a change of language.
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/AnnotationEditor.hpp"
#include "app/inspectors/RichTextHint.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/QtTestMain.hpp"

namespace annotation_editor_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Hands the new graph's ID and that of its first annotation back through the two references. The
// annotations differ only in their random IDs. The count must be at least 1, as front() is taken
// from the list afterwards.
Project annotated(AnnotationKind kind, Uuid& graphID, Uuid& annotationID, int count = 1) {
    Project p;
    Graph g = makeGraph("Graph1");
    // The list is an optional, absent in a graph without annotations, so it has to exist before
    // anything is pushed through it.
    g.annotations.emplace();
    for (int i = 0; i < count; ++i)
        g.annotations->push_back(
            Annotation(Uuid::random(), kind, 1, 2, 3, 4, "peak", RGBAColor::black, 1, LineStyle::solid, 1));
    graphID = g.id;
    annotationID = g.annotations->front().id;
    p.graphs.push_back(g);
    return p;
}

// Looks the annotation up in the current project at every call, so a test sees the state after its
// latest edit. The list must be present and not empty, which is not the case between deleting the
// only annotation and undoing that.
const Annotation& first(const EditingFixture& f) {
    return f.project().graphs.front().annotations->front();
}

// Names the position fields that exist, in the fixed order x, y, x2, y2. The result tells which
// fields a kind has, not how they are laid out.
QStringList numberFields(const QWidget& pane) {
    QStringList out;
    for (const char* name : {"x", "y", "x2", "y2"})
        if (control<NumberField>(pane, name)) out << QString::fromUtf8(name);
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. Every test builds its own fixture, so none depends on the
// order of running.
class AnnotationEditorTest : public QObject {
    Q_OBJECT

private slots:
    // The numbers in the first column are cast to AnnotationKind, so the rows fit only while the
    // enumerators keep these values. A vertical line needs just its x and a horizontal line just
    // its y, while an arrow has two ends.
    void fieldsByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("textLabel");
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<bool>("lineControls");
        QTest::newRow("text") << 0 << "Text"
                              << "Text" << QStringList{"x", "y"} << false;
        QTest::newRow("arrow") << 1 << "Arrow"
                               << "Label (optional)" << QStringList{"x", "y", "x2", "y2"} << true;
        QTest::newRow("vertical") << 2 << "Vertical Line"
                                  << "Label (optional)" << QStringList{"x"} << true;
        QTest::newRow("horizontal") << 3 << "Horizontal Line"
                                    << "Label (optional)" << QStringList{"y"} << true;
    }
    void fieldsByKind() {
        QFETCH(int, kind);
        QFETCH(QString, section);
        QFETCH(QString, textLabel);
        QFETCH(QStringList, positions);
        QFETCH(bool, lineControls);
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind(kind), g, a));
        AnnotationEditor editor(*f, g, a);
        QCOMPARE(sectionTitles(editor), QStringList{section});
        auto* form = editor.findChild<QFormLayout*>();
        QVERIFY(form);
        // The caption is a separate widget from the field, so it is reached through the form
        // layout's row.
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(control<QLineEdit>(editor, "text")))->text(), textLabel);
        QVERIFY(editor.findChild<RichTextHint*>());
        QCOMPARE(numberFields(editor), positions);
        QVERIFY(control<ColorButton>(editor, "color"));
        // The size stepper and the two line controls exclude each other: text has the first, the
        // other three kinds have the second.
        QCOMPARE(control<Stepper>(editor, "size") != nullptr, !lineControls);
        QCOMPARE(control<QComboBox>(editor, "lineStyle") != nullptr, lineControls);
        QCOMPARE(control<Stepper>(editor, "lineWidth") != nullptr, lineControls);
        endTurn();
        QVERIFY(!f->isDirty());
    }

    // The arrow starts with x 1 and y 2. Typing 7.5 and -1 into the second end must leave those
    // two alone, which shows that no field is bound to another one's value.
    void arrowEndsWriteTheirOwnFields() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::arrow, g, a));
        AnnotationEditor editor(*f, g, a);
        typeInto(control<QLineEdit>(editor, "x2"), localNumber(7.5));
        typeInto(control<QLineEdit>(editor, "y2"), localNumber(-1));
        QCOMPARE(first(f).x2, 7.5);
        QCOMPARE(first(f).y2, -1.0);
        QCOMPARE(first(f).x, 1.0);
        QCOMPARE(first(f).y, 2.0);
        // "inf" can be read as a floating-point number, so refusing it takes a check for
        // finiteness as well as for syntax. The 0.5 typed next shows that the field still accepts
        // input after a refusal.
        typeInto(control<QLineEdit>(editor, "x"), "inf");
        QCOMPARE(first(f).x, 1.0);
        typeInto(control<QLineEdit>(editor, "x"), localNumber(0.5));
        QCOMPARE(first(f).x, 0.5);
    }

    void sizeInPercent_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("label");
        QTest::newRow("1") << 1.0 << "Size: 100 %";
        QTest::newRow("lower stop") << 0.5 << "Size: 50 %";
        QTest::newRow("upper stop") << 3.0 << "Size: 300 %";
        // 1.125 is exact in binary, so 100 times it is exactly 112.5. Rounding halves to even
        // would give 112 here.
        QTest::newRow("half away from zero") << 1.125 << "Size: 113 %";
        // The nearest double to 1.005 lies just below it, so the product stays under the half and
        // rounds down. Rounding the decimal text instead would give 101.
        QTest::newRow("1.005 is 100.49999…") << 1.005 << "Size: 100 %";
        // An infinite scale has no whole percentage, so a question mark takes the place of the
        // number.
        QTest::newRow("damaged") << std::numeric_limits<double>::infinity() << "Size: ? %";
    }
    void sizeInPercent() {
        QFETCH(double, scale);
        QFETCH(QString, label);
        QCOMPARE(AnnotationEditor::sizeLabel("Size", scale), label);
    }

    // The scale starts at 1, and one click up adds 0.1. Comparing doubles with QCOMPARE allows a
    // tiny relative error, so repeated steps need not land on the last bit.
    void sizeSteps() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::text, g, a));
        AnnotationEditor editor(*f, g, a);
        QCOMPARE(control<Stepper>(editor, "size")->label()->text(), QString("Size: 100 %"));
        clickStep(control<Stepper>(editor, "size"), true);
        QCOMPARE(first(f).fontScale, 1.1);
        QCOMPARE(control<Stepper>(editor, "size")->label()->text(), QString("Size: 110 %"));
        // The disabled button ends the clicking, and 30 is only a cap. With steps of 0.1, six
        // clicks lead from 1.1 to 0.5. The stepper is looked up anew on each pass, so the loop
        // does not rely on one widget outliving an edit.
        for (int i = 0; i < 30; ++i)
            if (control<Stepper>(editor, "size")->downButton()->isEnabled())
                clickStep(control<Stepper>(editor, "size"), false);
        QCOMPARE(first(f).fontScale, 0.5);
        QCOMPARE(control<Stepper>(editor, "size")->label()->text(), QString("Size: 50 %"));
        endTurn();
        // All the clicks, up and down, fall into one turn and so make a single undo step.
        QCOMPARE(f.steps(), std::size_t(1));
    }

    // The width runs from 1 up to 6 and then down to 0.25. Each loop clicks at most 30 times, so
    // the way down, 5.75 pt, needs steps averaging about 0.2 pt or more.
    void lineWidthStops() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::horizontalLine, g, a));
        AnnotationEditor editor(*f, g, a);
        for (int i = 0; i < 30; ++i)
            if (control<Stepper>(editor, "lineWidth")->upButton()->isEnabled())
                clickStep(control<Stepper>(editor, "lineWidth"), true);
        QCOMPARE(first(f).lineWidth, 6.0);
        QCOMPARE(control<Stepper>(editor, "lineWidth")->label()->text(), QString("Line Width: 6.00 pt"));
        for (int i = 0; i < 30; ++i)
            if (control<Stepper>(editor, "lineWidth")->downButton()->isEnabled())
                clickStep(control<Stepper>(editor, "lineWidth"), false);
        QCOMPARE(first(f).lineWidth, 0.25);
        // Entries are chosen by their tag, here the enumerator's value, and not by their place in
        // the list.
        chooseTag(control<QComboBox>(editor, "lineStyle"), static_cast<int>(LineStyle::dot));
        QCOMPARE(first(f).lineStyle, LineStyle::dot);
    }

    void deleteTheOnlyAnnotation() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::text, g, a));
        // The annotation is made the target first, as otherwise the return to the page after
        // deleting could not be told from never having left it.
        f->setGraphTarget(target::Annotation{a});
        AnnotationEditor editor(*f, g, a);
        QTest::mouseClick(control<QPushButton>(editor, "deleteAnnotation"), Qt::LeftButton);
        // This tests the optional itself: the list must be gone, not merely empty.
        QVERIFY(!f.project().graphs[0].annotations);
        QVERIFY(std::holds_alternative<target::Page>(f->graphTarget()));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        QCOMPARE(first(f).id, a);
    }

    // The ID belongs to the first of two annotations that are otherwise alike, so only the ID can
    // show that the right one was removed.
    void deleteOneOfTwo() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::text, g, a, 2));
        AnnotationEditor editor(*f, g, a);
        QTest::mouseClick(control<QPushButton>(editor, "deleteAnnotation"), Qt::LeftButton);
        QCOMPARE(f.project().graphs[0].annotations->size(), std::size_t(1));
        QVERIFY(first(f).id != a);
    }

    // The graph holds an arrow, but the editor gets an ID that matches nothing. It then shows a
    // text annotation at 0 with no text, which proves that it does not fall back on the arrow.
    void missingAnnotationReadsFresh() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::arrow, g, a));
        const Graph before = f.project().graphs[0];
        AnnotationEditor editor(*f, g, Uuid::random());
        QCOMPARE(sectionTitles(editor), QStringList{"Text"});
        QCOMPARE(control<QLineEdit>(editor, "text")->text(), QString());
        QCOMPARE(control<NumberField>(editor, "x")->value(), 0.0);
        QCOMPARE(control<Stepper>(editor, "size")->label()->text(), QString("Size: 100 %"));
        QTest::keyClicks(control<QLineEdit>(editor, "text"), "x");
        QCOMPARE(f.project().graphs[0].annotations, before.annotations);
    }

    void textIsOneUndoStep() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::text, g, a));
        AnnotationEditor editor(*f, g, a);
        // Six keystrokes follow the stored "peak". The backslash and parentheses are kept as
        // typed, so the markup is stored unchanged.
        QTest::keyClicks(control<QLineEdit>(editor, "text"), " \\+(2)");
        QCOMPARE(first(f).text, std::string("peak \\+(2)"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    // The language changes while the editor is open, so its existing labels have to be updated.
    // The language is no part of the project, which therefore stays clean.
    void labelsFollowTheLanguage() {
        Uuid g, a;
        EditingFixture f(annotated(AnnotationKind::arrow, g, a));
        AnnotationEditor editor(*f, g, a);
        f->setLanguage(AppLanguage::ja);
        QCOMPARE(sectionTitles(editor), QStringList{L10n::text("Arrow", Lang::japanese)});
        QCOMPARE(control<QPushButton>(editor, "deleteAnnotation")->text(),
                 L10n::text("Delete Annotation", Lang::japanese));
        QVERIFY(!f->isDirty());
    }
};

LUMETRAX_TEST_MAIN(AnnotationEditorTest)

}  // namespace annotation_editor_test

#include "AnnotationEditorTest.moc"
