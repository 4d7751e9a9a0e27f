// The page editor and its inset rows on real widgets: the sections with and without a 3D plot,
// journal presets (labels and the restyled graph), the font list and size stepper, the template
// request and menu, copy and paste of the format with axis ranges, the second axis, equal scale
// stored absent when off, the top axis (a chosen transform replaces a typed title, "None" removes
// it), adding insets, the corner, size and remove arithmetic of an inset row, the annotation
// buttons, and one undo step per edit.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/InsetRow.hpp"
#include "app/inspectors/PageEditor.hpp"
#include "app/inspectors/View3DEditor.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace page_editor_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Graph1 (one line plot), Graph2, Graph3.
Project pageProject(std::size_t graphs = 3) {
    // Only Graph1 gets a plot, so tests that need one use index 0. The count must be at least 1,
    // because graphs[0] is indexed without a check.
    Project p;
    for (std::size_t i = 0; i < graphs; ++i) p.graphs.push_back(makeGraph("Graph" + std::to_string(i + 1)));
    p.graphs[0].plots.push_back(makePlot(2.5, 8));
    return p;
}

// The reference points into the project's own graph list. Tests take it after the edit they check
// and call this again for the next one, since an edit may replace the list it points into.
const Graph& graphOf(const EditingFixture& f, std::size_t i = 0) {
    return f.project().graphs[i];
}

// Emitting aboutToShow by hand runs whatever the pane does just before the menu is displayed,
// without opening a popup that would block the test. Call this again after a change that affects
// the entries. A missing button or a button without a menu gives null, which menuTexts and trigger
// both accept.
QMenu* menuOf(const QWidget& pane, const char* name) {
    auto* button = control<QToolButton>(pane, name);
    if (!button) return nullptr;
    QMenu* menu = button->menu();
    if (menu) emit menu->aboutToShow();
    return menu;
}

// A null menu gives an empty list, so the comparison in the test fails with a readable message
// instead of crashing.
QStringList menuTexts(QMenu* menu) {
    QStringList out;
    if (menu)
        for (QAction* a : menu->actions()) out << a->text();
    return out;
}

// The text must match exactly, and the first match wins. QVERIFY and QFAIL return only from this
// helper: the failure is recorded, but the calling test runs on to its next line.
void trigger(QMenu* menu, const QString& text) {
    QVERIFY(menu);
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable("no menu item " + text));
}

// A form built anew keeps its old one, hidden, until the event loop deletes it.
void dropOldForms() {
    // deleteLater only posts an event, and a test body does not return to the event loop by
    // itself. Sending the DeferredDelete events here destroys the hidden widgets at once, so later
    // findChild calls cannot pick up fields or rows of the old form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Qt Test runs each private slot as a test, and insetArithmetic once per row of
// insetArithmetic_data. Tests that need a project build their own EditingFixture, drive the pane
// through its real widgets, and read the result back from the project rather than from the pane.
class PageEditorTest : public QObject {
    Q_OBJECT

private slots:
    void sectionsAndShowingWritesNothing() {
        EditingFixture f(pageProject());
        PageEditor pane(*f, graphOf(f).id);
        QCOMPARE(sectionTitles(pane), QStringList({"Page", "Font", "Template", "Axes", "Insets", "Annotations"}));
        QVERIFY(!pane.findChild<View3DEditor*>());
        // A 3D plot brings the 3D view between the font and the templates.
        const auto binding = f->graphBinding(graphOf(f).id);
        // The binding hands out a copy, so the change reaches the project only through set. The
        // titles are read straight afterwards with no turn of the event loop, so the open pane has
        // to rebuild its sections within that call.
        Graph g = binding.get();
        g.plots[0].kind = PlotKind::surface3D;
        binding.set(g);
        QCOMPARE(sectionTitles(pane),
                 QStringList({"Page", "Font", "3D View", "Template", "Axes", "Insets", "Annotations"}));
        // Turning the plot into a surface has itself changed the project. The flag is cleared and
        // the turn ended before the steps are counted, so that anything seen below can come only
        // from opening the second pane.
        f->setIsDirty(false);
        endTurn();
        const std::size_t before = f.steps();
        PageEditor again(*f, graphOf(f).id);
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), before);
        // The 3D section is on display although the graph has no stored 3D view. Showing default
        // values must not write them into the project.
        QVERIFY(!graphOf(f).view3D);
    }

    void nameAndSize() {
        EditingFixture f(pageProject());
        PageEditor pane(*f, graphOf(f).id);
        // The typed character goes in at the end of the existing name, giving Graph1X.
        QTest::keyClicks(control<QLineEdit>(pane, "name"), "X");
        QCOMPARE(graphOf(f).name, std::string("Graph1X"));
        typeInto(control<QLineEdit>(pane, "widthCM"), localNumber(8.25));
        // Text that is not a number leaves the stored height at 9.0, while the valid width beside
        // it is taken.
        typeInto(control<QLineEdit>(pane, "heightCM"), "abc");
        QCOMPARE(graphOf(f).widthCM, 8.25);
        QCOMPARE(graphOf(f).heightCM, 9.0);
        // The name and width edits fall in the same turn, so together they make one undo step.
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void journalPresets() {
        EditingFixture f(pageProject());
        PageEditor pane(*f, graphOf(f).id);
        QMenu* presets = menuOf(pane, "journalPreset");
        const QStringList labels = menuTexts(presets);
        // One entry per known preset; a preset added to the list shows up here without a change to
        // the test.
        QCOMPARE(labels.size(), int(JournalPreset::all().size()));
        QVERIFY(labels.contains("Elsevier · 1.5 column · 14 cm"));
        // Two separators mean three parts: source, column and width. The point in "1.5 column" is
        // a different character and does not count.
        for (const QString& label : labels) QVERIFY2(label.endsWith(" cm") && label.count(" · ") == 2, qPrintable(label));
        trigger(presets, "Elsevier · 1.5 column · 14 cm");
        const Graph& g = graphOf(f);
        QCOMPARE(g.widthCM, 14.0);
        QCOMPARE(g.fontName, std::string("Arial"));
        QCOMPARE(g.fontSize, 8.0);
        // A preset reaches into the plots too: line width and symbol size change along with the
        // page size and font.
        QCOMPARE(g.plots[0].lineWidth, 1.0);
        QCOMPARE(g.plots[0].symbolSize, 4.5);
        // A whole-number width prints without decimals, so 9 becomes "9 cm".
        QCOMPARE(PageEditor::presetLabel(JournalPreset{"x", "P", "Single column", 9, 6}, Lang::english),
                 QString("P · Single column · 9 cm"));
    }

    void fontAndSize() {
        Project p = pageProject();
        // A font outside the offered list. The combo box then shows no selection (index -1)
        // instead of naming a font the graph does not use, and the stored name stays until the
        // user picks one.
        p.graphs[0].fontName = "Comic Sans";
        EditingFixture f(std::move(p));
        PageEditor pane(*f, graphOf(f).id);
        auto* font = control<QComboBox>(pane, "fontName");
        QCOMPARE(entries(font), QStringList({"Helvetica", "Arial", "Times New Roman", "Avenir Next", "Palatino",
                                             "PingFang SC", "Hiragino Sans", "Songti SC"}));
        QCOMPARE(font->currentIndex(), -1);
        // Tags count from 0 in list order here, so 4 is the fifth entry, Palatino.
        chooseTag(font, 4);
        QCOMPARE(graphOf(f).fontName, std::string("Palatino"));
        auto* size = control<Stepper>(pane, "fontSize");
        QCOMPARE(size->label()->text(), QString("Size: 12.0 pt"));
        clickStep(size, true);
        QCOMPARE(graphOf(f).fontSize, 12.5);
        QCOMPARE(size->label()->text(), QString("Size: 12.5 pt"));
        // Set past the pane, so the stepper has to follow a change made elsewhere. One step of 0.5
        // would give 36.3; the result is held at the upper limit of 36, where the up button
        // switches off.
        f->updateProject([](Project& p) { p.graphs[0].fontSize = 35.8; });
        clickStep(size, true);
        QCOMPARE(graphOf(f).fontSize, 36.0);
        QVERIFY(!size->upButton()->isEnabled());
        // The same at the lower end: 6.2 - 0.5 = 5.7 is held at 6.
        f->updateProject([](Project& p) { p.graphs[0].fontSize = 6.2; });
        clickStep(size, false);
        QCOMPARE(graphOf(f).fontSize, 6.0);
        QVERIFY(!size->downButton()->isEnabled());
    }

    void templates() {
        EditingFixture f(pageProject());
        // The template list is emptied here and again at the end, so the test neither depends on
        // earlier templates nor leaves its own behind.
        f->templates().setTemplates({});
        PageEditor pane(*f, graphOf(f).id);
        control<QPushButton>(pane, "saveTemplate")->click();
        // The click raises a request and stores no template yet, which is why the menu below still
        // reports an empty list.
        QVERIFY(f->saveTemplateRequest());
        QMenu* apply = menuOf(pane, "applyTemplate");
        QCOMPARE(menuTexts(apply), QStringList({"No templates yet"}));
        // The placeholder entry is disabled, so it cannot be chosen as if it were a template.
        QVERIFY(!apply->actions().front()->isEnabled());

        Graph style = makeGraph("Style");
        style.xAxis.autoScale = false;
        style.xAxis.min = 400;
        style.xAxis.max = 800;
        style.fontName = "Times New Roman";
        f->templates().setTemplates({GraphTemplate(Uuid::random(), "Spectra", style, Date{0})});
        // Fetched again so that the entries reflect the new template list.
        apply = menuOf(pane, "applyTemplate");
        QCOMPARE(menuTexts(apply), QStringList({"Spectra"}));
        trigger(apply, "Spectra");
        QCOMPARE(graphOf(f).fontName, std::string("Times New Roman"));
        QVERIFY(!graphOf(f).xAxis.autoScale);
        QCOMPARE(graphOf(f).xAxis.max, 800.0);
        // Applying a template brings its font and axis range but leaves the graph its own name,
        // not "Style".
        QCOMPARE(graphOf(f).name, std::string("Graph1"));
        f->templates().setTemplates({});
    }

    void copyAndPasteFormat() {
        Project p = pageProject();
        p.graphs[0].yAxis.autoScale = false;
        p.graphs[0].yAxis.min = -3;
        p.graphs[0].yAxis.max = 3;
        p.graphs[0].fontSize = 20;
        EditingFixture f(std::move(p));
        // Both panes are open before anything is copied. The copy made in one must enable the
        // paste button in the other, so the copied format lives in the shared state and not in a
        // pane.
        PageEditor a(*f, graphOf(f, 0).id);
        PageEditor b(*f, graphOf(f, 1).id);
        auto* paste = control<QPushButton>(b, "pasteFormat");
        QVERIFY(!paste->isEnabled());
        control<QPushButton>(a, "copyFormat")->click();
        QVERIFY(f->copiedFormat());
        QVERIFY(paste->isEnabled());
        paste->click();
        QCOMPARE(graphOf(f, 1).fontSize, 20.0);
        QVERIFY(!graphOf(f, 1).yAxis.autoScale);
        QCOMPARE(graphOf(f, 1).yAxis.min, -3.0);
        // The format carries font size and axis range, but not the name.
        QCOMPARE(graphOf(f, 1).name, std::string("Graph2"));
        // The clipboard keeps its content for further graphs.
        PageEditor c(*f, graphOf(f, 2).id);
        control<QPushButton>(c, "pasteFormat")->click();
        QCOMPARE(graphOf(f, 2).yAxis.max, 3.0);
    }

    void axesOptions() {
        Project p = pageProject();
        p.graphs[0].topAxis = TopAxis(AxisTransform::same, std::string("Typed"));
        EditingFixture f(std::move(p));
        PageEditor pane(*f, graphOf(f).id);
        control<QCheckBox>(pane, "useY2")->click();
        QVERIFY(graphOf(f).useY2);
        auto* equal = control<QCheckBox>(pane, "equalAspect");
        QVERIFY(!equal->isChecked());
        equal->click();
        QCOMPARE(graphOf(f).equalAspect, std::optional<bool>(true));
        // Switching off clears the optional instead of storing false, so the graph ends up as it
        // was before the option was touched.
        equal->click();
        QVERIFY(!graphOf(f).equalAspect.has_value());

        auto* top = control<QComboBox>(pane, "topAxis");
        QCOMPARE(entries(top), QStringList({"None", "Same as bottom (mirror)", "Wavelength nm → energy eV",
                                            "Wavenumber cm⁻¹ → wavelength nm", "Wavenumber cm⁻¹ → wavelength µm",
                                            "°C → K", "K → °C", "min → h"}));
        QCOMPARE(top->currentText(), QString("Same as bottom (mirror)"));
        QCOMPARE(control<QLineEdit>(pane, "topAxisTitle")->text(), QString("Typed"));
        // The combo box tags are the transform's enum values, with -1 for "None".
        chooseTag(top, static_cast<int>(AxisTransform::nmToEV));
        QVERIFY(graphOf(f).topAxis);
        QCOMPARE(graphOf(f).topAxis->transform, AxisTransform::nmToEV);
        QCOMPARE(graphOf(f).topAxis->title, std::string(defaultTitle(AxisTransform::nmToEV)));
        // Typing continues from the default title, which shows that the field was refilled when
        // the transform changed.
        QTest::keyClicks(control<QLineEdit>(pane, "topAxisTitle"), "!");
        QCOMPARE(graphOf(f).topAxis->title, std::string(defaultTitle(AxisTransform::nmToEV)) + "!");
        chooseTag(top, -1);
        QVERIFY(!graphOf(f).topAxis);
        // The title field belongs to the form built for a present top axis. Without this call the
        // hidden old field would still be found.
        dropOldForms();
        QVERIFY(!control<QLineEdit>(pane, "topAxisTitle"));
        // All the edits above fall in one turn, from the second axis to removing the top axis, and
        // so count as one step.
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void addingInsets() {
        {
            // With a single graph there is nothing to inset, so the button is disabled.
            EditingFixture f(pageProject(1));
            PageEditor pane(*f, graphOf(f).id);
            QVERIFY(!control<QToolButton>(pane, "addInset")->isEnabled());
        }
        EditingFixture f(pageProject());
        PageEditor pane(*f, graphOf(f).id);
        QVERIFY(control<QToolButton>(pane, "addInset")->isEnabled());
        QMenu* add = menuOf(pane, "addInset");
        // The graph being edited is not offered as its own inset.
        QCOMPARE(menuTexts(add), QStringList({"Graph2", "Graph3"}));
        trigger(add, "Graph3");
        // The same graph may be inset twice. The menu is looked up anew because adding an inset
        // can rebuild the form that held the first one.
        trigger(menuOf(pane, "addInset"), "Graph3");
        QVERIFY(graphOf(f).insets);
        QCOMPARE(graphOf(f).insets->size(), std::size_t(2));
        const Inset& inset = graphOf(f).insets->front();
        QCOMPARE(inset.graphID, graphOf(f, 2).id);
        // Positions and sizes are fractions of the page. The right edge lies at 0.55 + 0.42 =
        // 0.97, so a new inset starts near the top right corner, fully inside.
        QCOMPARE(inset.x, 0.55);
        QCOMPARE(inset.y, 0.05);
        QCOMPARE(inset.width, 0.42);
        QCOMPARE(inset.height, 0.42);
        // Two insets of the same graph are told apart by their own ids.
        QVERIFY(inset.id != graphOf(f).insets->back().id);
        dropOldForms();
        QCOMPARE(pane.findChildren<InsetRow*>().size(), 2);
    }

    void insetArithmetic_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // The inset measures 0.4 by 0.3 and keeps a margin of 0.03. Right: x = 1 - 0.4 - 0.03 =
        // 0.57. Bottom: y = 1 - 0.3 - 0.03 = 0.67. Left and top are the margin itself.
        QTest::newRow("top right") << int(InsetRow::Corner::topRight) << 0.57 << 0.03;
        QTest::newRow("top left") << int(InsetRow::Corner::topLeft) << 0.03 << 0.03;
        QTest::newRow("bottom right") << int(InsetRow::Corner::bottomRight) << 0.57 << 0.67;
        QTest::newRow("bottom left") << int(InsetRow::Corner::bottomLeft) << 0.03 << 0.67;
    }
    void insetArithmetic() {
        QFETCH(int, corner);
        QFETCH(double, x);
        QFETCH(double, y);
        const Inset placed = InsetRow::placed(Inset(Uuid::random(), Uuid::random(), 0.3, 0.3, 0.4, 0.3),
                                              InsetRow::Corner(corner));
        // The subtractions round in binary, so the position is compared within a tolerance; the
        // size is passed through and must match exactly.
        QVERIFY(std::abs(placed.x - x) < 1e-12);
        QVERIFY(std::abs(placed.y - y) < 1e-12);
        QCOMPARE(placed.width, 0.4);
        QCOMPARE(placed.height, 0.3);
    }

    void insetRow() {
        Project p = pageProject();
        // An id that no graph in the project has. Its row must still appear, named "?", so that
        // the user can move or remove it.
        const Uuid missing = Uuid::random();
        p.graphs[0].insets = std::vector{Inset(Uuid::random(), p.graphs[1].id, 0.57, 0.03, 0.4, 0.3),
                                         Inset(Uuid::random(), missing, 0.1, 0.1, 0.3, 0.3)};
        EditingFixture f(std::move(p));
        PageEditor pane(*f, graphOf(f).id);
        auto rows = pane.findChildren<InsetRow*>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->findChild<QLabel*>("insetName")->text(), QString("Graph2"));
        QCOMPARE(rows[1]->findChild<QLabel*>("insetName")->text(), QString("?"));
        QCOMPARE(menuTexts(rows[0]->findChild<QToolButton*>("insetPosition")->menu()),
                 QStringList({"Top Right", "Top Left", "Bottom Right", "Bottom Left"}));
        // The size slider pulls the inset inside: 0.6 at x 0.57 ends at x 0.4.
        auto* size = rows[0]->findChild<ScaledSlider*>("insetSize");
        QCOMPARE(size->scaledValue(), 0.4);
        size->setValue(size->maximum());
        const Inset& sized = graphOf(f).insets->front();
        QCOMPARE(sized.width, 0.6);
        // The slider sets width and height to the same value, so the 0.4 by 0.3 inset becomes
        // square. Vertically 0.03 + 0.6 = 0.63 still fits, so y stays.
        QCOMPARE(sized.height, 0.6);
        QVERIFY(std::abs(sized.x - 0.4) < 1e-12);
        QCOMPARE(sized.y, 0.03);
        trigger(rows[1]->findChild<QToolButton*>("insetPosition")->menu(), "Bottom Left");
        QCOMPARE(graphOf(f).insets->back().x, 0.03);
        QVERIFY(std::abs(graphOf(f).insets->back().y - 0.67) < 1e-12);
        endTurn();
        // Moves the fixture on between edits, so the first removal is expected as a step of its
        // own and not as part of the slider and corner edits.
        f.state.advance(2);
        const std::size_t before = f.steps();

        // Removing both: the list becomes absent; each removal is one undo step.
        rows[1]->findChild<QToolButton*>("removeInset")->click();
        endTurn();
        f.state.advance(2);
        QCOMPARE(graphOf(f).insets->size(), std::size_t(1));
        // Looked up from the pane again, because the row pointers taken earlier may be gone once
        // the first removal has changed the list.
        control<QToolButton>(pane, "removeInset")->click();
        endTurn();
        QVERIFY(!graphOf(f).insets);
        QCOMPARE(f.steps(), before + 2);
        // One undo brings back only the inset removed last, the one of Graph2; the row with the
        // unknown graph stays removed.
        f->undo();
        QVERIFY(graphOf(f).insets);
        QCOMPARE(graphOf(f).insets->size(), std::size_t(1));
        QCOMPARE(graphOf(f).insets->front().graphID, graphOf(f, 1).id);
    }

    void staleInsetRowChangesNothing() {
        Project p = pageProject();
        p.graphs[0].insets = std::vector{Inset(Uuid::random(), p.graphs[1].id, 0.1, 0.1, 0.3, 0.3)};
        EditingFixture f(std::move(p));
        // Index 3 in a list of one inset: a row can outlive the entry it was built for. It hides,
        // and each of its three actions must check the index before touching the list.
        InsetRow row(*f, graphOf(f).id, 3);
        QVERIFY(row.isHidden());
        row.moveTo(InsetRow::Corner::topLeft);
        row.resize(0.5);
        row.remove();
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(graphOf(f).insets->front().x, 0.1);
    }

    void annotationButtons() {
        Project p = pageProject();
        EditingFixture f(std::move(p));
        f->setSelection(sidebar::Graph{graphOf(f).id});
        PageEditor pane(*f, graphOf(f).id);
        control<QPushButton>(pane, "add-verticalLine")->click();
        QVERIFY(graphOf(f).annotations);
        QCOMPARE(graphOf(f).annotations->size(), std::size_t(1));
        QCOMPARE(graphOf(f).annotations->front().kind, AnnotationKind::verticalLine);
        // The new annotation also becomes the current target, found by its id.
        QCOMPARE(f->graphTarget(), GraphTarget(target::Annotation{graphOf(f).annotations->front().id}));
    }

    // "Text" on a box plot of three columns beside a column of years: the new text stands in the
    // middle of the category axis, inside the plot as drawn, not at the years' mean.
    void annotationButtonOnABoxPlotOfYears() {
        Project p = pageProject(1);
        Worksheet sheet(Uuid::random(), "Life", "", {});
        std::vector<std::optional<double>> years, values;
        // Years from 1952 to 2007, with a mean of 1979.5. On an axis of three categories that x
        // would lie far outside the plot.
        for (int k = 0; k < 12; ++k) {
            years.emplace_back(1952 + 5 * k);
            values.emplace_back(40 + 2.5 * k);
        }
        sheet.columns.push_back(Column(Uuid::random(), "A", "Year", "", "", ColumnRole::x, Cells(years)));
        for (const char* name : {"B", "C", "D"})
            sheet.columns.push_back(Column(Uuid::random(), name, name, "", "", ColumnRole::y, Cells(values)));
        PlotSpec& plot = p.graphs[0].plots[0];
        plot.kind = PlotKind::box;
        plot.worksheetID = sheet.id;
        plot.xColumnID = sheet.columns[0].id;
        plot.yColumnID = sheet.columns[1].id;
        plot.boxColumns = std::vector<Uuid>{sheet.columns[1].id, sheet.columns[2].id, sheet.columns[3].id};
        p.worksheets.push_back(sheet);
        EditingFixture f(std::move(p));
        f->setSelection(sidebar::Graph{graphOf(f).id});
        PageEditor pane(*f, graphOf(f).id);
        control<QPushButton>(pane, "add-text")->click();
        QVERIFY(graphOf(f).annotations);
        const Annotation& note = graphOf(f).annotations->front();
        // The three boxes stand at 1, 2 and 3, so the middle is 2.
        QCOMPARE(note.x, 2.0);
        RecordingContext ctx;
        // Rendering into a recording context yields the hit areas without a screen, so the check
        // uses the position as drawn and not just the stored number.
        const HitMap hit = PlotRenderer(graphOf(f), f.project()).render(ctx, {340, 255});
        QCOMPARE(hit.annotations.size(), std::size_t(1));
        const Rect& box = hit.annotations.front().rect;
        // The middle of the text's left edge must fall inside the plot area.
        QVERIFY(hit.plotArea.contains({box.minX(), box.midY()}));
    }

    void labelsFollowTheLanguage() {
        EditingFixture f(pageProject());
        PageEditor pane(*f, graphOf(f).id);
        // The language changes while the pane is open, so its existing labels must be updated.
        // Only the display changes; the project stays unmodified.
        f->setLanguage(AppLanguage::ja);
        QCOMPARE(sectionTitles(pane).front(), L10n::text("Page", Lang::japanese));
        QCOMPARE(control<Stepper>(pane, "fontSize")->label()->text(), L10n::text("Size", Lang::japanese) + ": 12.0 pt");
        QVERIFY(!f->isDirty());
    }

    // The pane as drawn, kept in the test's review folder.
    void picture() {
        Project p = pageProject();
        // A surface plot, a top axis and an inset together bring up the optional parts of the pane
        // for the picture.
        p.graphs[0].plots[0].kind = PlotKind::surface3D;
        p.graphs[0].topAxis = TopAxis(AxisTransform::nmToEV);
        p.graphs[0].insets = std::vector{Inset(Uuid::random(), p.graphs[1].id, 0.57, 0.03, 0.4, 0.4)};
        EditingFixture f(std::move(p));
        PageEditor pane(*f, graphOf(f).id);
        PaneHost window(pane, QSize(310, 1500));
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // The test checks only that the image could be saved; its content is not compared with
        // anything.
        QVERIFY(pane.grab().save(lumetrax::testing::reviewPath("lumetrax-page-editor.png")));
    }
};

LUMETRAX_TEST_MAIN(PageEditorTest)

}  // namespace page_editor_test

#include "PageEditorTest.moc"
