// The plot editor on real widgets: the sections of every plot kind, the kind picker's compatible
// kinds, the fill-target options, each control's stored effect with the neutral values stored
// absent where due, a dragged slider as one undo step, the colour picker's components, number
// fields refusing non-finite text, removal returning the inspector to the page, and labels
// following a change of language. Showing the pane writes nothing for any kind.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/PlotEditor.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"
#include "support/SharedMetaTypes.hpp"

namespace plot_editor_test {


using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Ids that plotProject fills in, so a test can name the graph and plot to the editor after the
// project itself has been handed over to EditingFixture.
struct Fixture {
    Uuid sheet, graph, plot;
};

// A worksheet with X, Y "A1", Y "A2", Y error and a label column; one graph holding a plot of
// the given kind from the second column.
Project plotProject(PlotKind kind, Fixture& ids, bool withSheet = true) {
    // push_back copies, so the order here counts: the columns go into the sheet before the sheet
    // goes into the project, and the plot is fully set before the graph takes it. A change made to
    // a local afterwards would not reach the returned project.
    Project p;
    Worksheet sheet(Uuid::random(), "Data", "", {});
    sheet.appendColumn(ColumnRole::x, "t", "", Cells{});
    const Uuid y1 = sheet.appendColumn(ColumnRole::y, "A1", "", Cells{});
    sheet.appendColumn(ColumnRole::y, "", "", Cells{});
    sheet.appendColumn(ColumnRole::yError, "err", "", Cells{});
    sheet.appendColumn(ColumnRole::label, "names", "", Cells{});
    Graph g = makeGraph("Graph1");
    PlotSpec plot = makePlot();
    plot.kind = kind;
    // With withSheet false the plot points at a fresh random id that matches no worksheet. The
    // sheet is still added to the project, so the case is a dangling reference rather than a
    // project without data.
    plot.worksheetID = withSheet ? sheet.id : Uuid::random();
    plot.yColumnID = y1;
    g.plots.push_back(plot);
    ids = {sheet.id, g.id, plot.id};
    p.worksheets.push_back(sheet);
    p.graphs.push_back(g);
    return p;
}

// Reads the first plot of the first graph with no check for emptiness, so it must not be called
// once the curve has been removed. Call it again after an edit instead of keeping the reference,
// since an edit or undo may replace what it refers to.
const PlotSpec& plotOf(const EditingFixture& f) {
    return f.project().graphs.front().plots.front();
}

}  // namespace

// Qt Test runs the private slots as test functions and pairs a slot with the one of the same name
// ending in _data, which supplies its rows. Because the Q_OBJECT class is defined in a .cpp, the
// generated .moc has to be included at the end.
class PlotEditorTest : public QObject {
    Q_OBJECT

private slots:
    void sectionsByKind_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<QStringList>("sections");
        const QStringList curve{"Curve"};
        QTest::newRow("line") << PlotKind::line << QStringList{"Curve", "Line"};
        QTest::newRow("scatter") << PlotKind::scatter << QStringList{"Curve", "Symbol"};
        QTest::newRow("lineSymbol") << PlotKind::lineSymbol << QStringList{"Curve", "Line", "Symbol"};
        QTest::newRow("column") << PlotKind::column << QStringList{"Curve", "Bars"};
        QTest::newRow("stackedColumn") << PlotKind::stackedColumn << QStringList{"Curve", "Bars"};
        // Area lists the title Fill twice because two separate sections carry it. One depends on
        // the worksheet being found, as areaWithoutWorksheetHasOneFill shows; the other holds the
        // opacity slider. QCOMPARE on the lists checks order as well as content, so the sections
        // must also be built in this sequence.
        QTest::newRow("area") << PlotKind::area << QStringList{"Curve", "Fill", "Fill"};
        QTest::newRow("stick") << PlotKind::stick << curve;
        QTest::newRow("step") << PlotKind::step << curve;
        QTest::newRow("heatmap") << PlotKind::heatmap << QStringList{"Curve", "Color Map"};
        QTest::newRow("box") << PlotKind::box << QStringList{"Curve", "Box Plot"};
        QTest::newRow("pie") << PlotKind::pie << QStringList{"Curve", "Pie / Doughnut"};
        QTest::newRow("polar") << PlotKind::polar << QStringList{"Curve", "Markers"};
        QTest::newRow("ternary") << PlotKind::ternary << QStringList{"Curve", "Markers"};
        QTest::newRow("surface3D") << PlotKind::surface3D << QStringList{"Curve", "3D Colors"};
        QTest::newRow("scatter3D") << PlotKind::scatter3D << QStringList{"Curve", "3D Colors", "Symbol"};
        QTest::newRow("waterfall3D") << PlotKind::waterfall3D << QStringList{"Curve", "3D Colors", "Line"};
        QTest::newRow("bubble") << PlotKind::bubble << QStringList{"Curve", "Symbol"};
        QTest::newRow("violin") << PlotKind::violin << QStringList{"Curve", "Violin Plot"};
        QTest::newRow("radar") << PlotKind::radar << QStringList{"Curve", "Markers", "Symbol"};
        QTest::newRow("bar3D") << PlotKind::bar3D << QStringList{"Curve", "3D Colors"};
    }
    void sectionsByKind() {
        QFETCH(PlotKind, kind);
        QFETCH(QStringList, sections);
        Fixture ids;
        EditingFixture f(plotProject(kind, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QCOMPARE(sectionTitles(editor), sections);
        QVERIFY(control<QPushButton>(editor, "removeCurve"));
        // Letting a turn of the event loop pass before looking at the dirty flag also catches a
        // write that was queued while the pane was being built, not just one made inside the
        // constructor.
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    void areaWithoutWorksheetHasOneFill() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::area, ids, false));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QCOMPARE(sectionTitles(editor), QStringList({"Curve", "Fill"}));
        // The slider proves which of the two Fill sections is left: opacity needs no column data,
        // so it stays when the plot's worksheet cannot be found.
        QVERIFY(control<QSlider>(editor, "fillOpacity"));
    }

    void kindPicker_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<QList<int>>("offered");
        // The picker keeps each kind as an integer in its item data, so the expected kinds are
        // cast to int to be comparable with the tags read back. Order matters in the comparison.
        auto list = [](std::initializer_list<PlotKind> kinds) {
            QList<int> out;
            for (PlotKind k : kinds) out << static_cast<int>(k);
            return out;
        };
        using K = PlotKind;
        QTest::newRow("line") << K::line
                              << list({K::line, K::scatter, K::lineSymbol, K::column, K::stackedColumn, K::area,
                                       K::stick, K::step});
        QTest::newRow("box") << K::box << list({K::box, K::violin});
        QTest::newRow("heatmap") << K::heatmap << list({K::heatmap, K::surface3D, K::waterfall3D, K::bar3D});
        // Kinds that can change into nothing else still get a picker, holding their own kind as
        // its single entry. newRow copies the tag text, so the temporary string may end with the
        // statement.
        for (K k : {K::pie, K::polar, K::ternary, K::scatter3D, K::bubble, K::radar})
            QTest::newRow(std::string(enumString(k)).c_str()) << k << list({k});
    }
    void kindPicker() {
        QFETCH(PlotKind, kind);
        QFETCH(QList<int>, offered);
        Fixture ids;
        EditingFixture f(plotProject(kind, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        auto* picker = control<QComboBox>(editor, "plotType");
        QList<int> tags;
        for (int i = 0; i < picker->count(); ++i) tags << picker->itemData(i).toInt();
        QCOMPARE(tags, offered);
        // Comparing entry 0 with the title of the plot's own kind works because every row above
        // lists that kind first. A new row for, say, scatter would start with line, and this check
        // would then have to look up the current entry instead.
        QCOMPARE(picker->itemText(0), L10n::text(Titles::titleKey(kind), Lang::english));
        QCOMPARE(picker->currentData().toInt(), static_cast<int>(kind));
    }

    void choosingAKindRebuildsTheSections() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::line, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        // The same editor object is asked for its sections again after the choice, with no turn of
        // the event loop between, so the sections must be rebuilt by the time chooseTag returns.
        // Line gives way to Symbol while Curve stays.
        chooseTag(control<QComboBox>(editor, "plotType"), static_cast<int>(PlotKind::scatter));
        QCOMPARE(plotOf(f).kind, PlotKind::scatter);
        QCOMPARE(sectionTitles(editor), QStringList({"Curve", "Symbol"}));
    }

    void curveControls() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::line, ids));
        {
            // The last constructor argument decides whether the right-axis box exists at all: with
            // false, control finds none. The inner scope destroys this editor before the second
            // one is built on the same state, so two panes never work on it at once.
            PlotEditor editor(*f, ids.graph, ids.plot, false);
            QVERIFY(!control<QCheckBox>(editor, "rightAxis"));
        }
        PlotEditor editor(*f, ids.graph, ids.plot, true);
        control<QCheckBox>(editor, "rightAxis")->click();
        QVERIFY(plotOf(f).onRightAxis);
        typeInto(control<QLineEdit>(editor, "offsetY"), localNumber(1.5));
        QCOMPARE(plotOf(f).offsetY, 1.5);
        QCOMPARE(control<QLineEdit>(editor, "offsetX")->text(), localNumber(0));
        typeInto(control<QLineEdit>(editor, "offsetX"), localNumber(2));
        // offsetX is optional and offsetY a plain number, which is why they are checked
        // differently. Typing 2 stores 2, and typing 0 removes the stored value, although the
        // field reads 0 both when the value is absent and when zero was typed.
        QCOMPARE(plotOf(f).offsetX, std::optional<double>(2));
        typeInto(control<QLineEdit>(editor, "offsetX"), localNumber(0));
        QVERIFY(!plotOf(f).offsetX);
        // These are texts a number parser may accept or turn into something that is not finite:
        // 1e999 is beyond the range of a double, whose largest value is about 1.8e308. The 1.5
        // typed earlier must survive each of them, so a refused text neither stores nor resets.
        for (const char* junk : {"inf", "NaN", "1e999", "x"}) {
            typeInto(control<QLineEdit>(editor, "offsetY"), QString::fromUtf8(junk));
            QCOMPARE(plotOf(f).offsetY, 1.5);
        }
        chooseTag(control<QComboBox>(editor, "lineStyle"), static_cast<int>(LineStyle::dashDot));
        QCOMPARE(plotOf(f).lineStyle, LineStyle::dashDot);
        QCOMPARE(entries(control<QComboBox>(editor, "lineStyle")), QStringList({"Solid", "Dash", "Dot", "Dash Dot"}));
        QCOMPARE(control<Stepper>(editor, "lineWidth")->label()->text(), QString("Line Width: 1.00 pt"));
        // One click moves the width by 0.25, from 1.00 to 1.25, and the label shows two decimals
        // so that such a step stays visible.
        clickStep(control<Stepper>(editor, "lineWidth"), true);
        QCOMPARE(plotOf(f).lineWidth, 1.25);
        QCOMPARE(control<Stepper>(editor, "lineWidth")->label()->text(), QString("Line Width: 1.25 pt"));
    }

    void typedLegendNameIsOneUndoStep() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::line, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        // The name is stored while typing, without Enter or leaving the field. The eight key
        // presses are eight edits within one turn of the event loop; they are counted after
        // endTurn, and a single undo has to go back past the first letter.
        QTest::keyClicks(control<QLineEdit>(editor, "legendName"), "Sample 1");
        QCOMPARE(plotOf(f).legendName, std::string("Sample 1"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        QCOMPARE(plotOf(f).legendName, std::string());
    }

    void draggedSliderIsOneUndoStep() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::area, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        PaneHost window(editor, QSize(300, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* slider = control<ScaledSlider>(editor, "fillOpacity");
        // The default of 0.35 falls between two slider positions. On a range of 0.05 to 1 in 1000
        // steps it lies at about 315.8; position 316 reads 0.3502, so the comparison allows for
        // one step of 0.00095.
        QVERIFY(std::abs(slider->scaledValue() - 0.35) < 0.001);
        // A drag: the handle pressed, moved in several steps, released; one turn of the event loop
        // between moves, as on screen.
        slider->setSliderDown(true);
        // The moves stand for opacities 0.525, 0.62, 0.715 and 0.81. As a turn ends after each,
        // ending a turn cannot be what closes the undo step here; the pressed handle has to hold
        // the four writes together. The same slider pointer is used throughout, so the pane must
        // not replace the widget during a drag.
        for (int v : {500, 600, 700, 800}) {
            slider->setSliderPosition(v);
            endTurn();
        }
        slider->setSliderDown(false);
        endTurn();
        QVERIFY(std::abs(*plotOf(f).fillOpacity - (0.05 + 0.95 * 0.8)) < 1e-9);
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        // Undo restores the absence of a value, not a stored 0.35, so an untouched plot and an
        // undone one are the same.
        QVERIFY(!plotOf(f).fillOpacity);
    }

    void fillTargets() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::area, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        auto* fill = control<QComboBox>(editor, "fillTo");
        // The other Y column only, named by its letter and, without a long name, its letter again.
        QCOMPARE(entries(fill), QStringList({"Zero / axis", "C  C"}));
        QCOMPARE(fill->currentIndex(), 0);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test
        // sends the signal itself. Setting the index alone would change the display and leave the
        // plot as it was.
        fill->setCurrentIndex(1);
        emit fill->activated(1);
        // Entry 1 of the list maps to column index 2 of the sheet: index 0 is X, index 1 is the
        // plot's own Y column and is left out, and index 2 is column C.
        QCOMPARE(plotOf(f).fillToColumnID, std::optional<Uuid>(f.project().worksheets[0].columns[2].id));
        // The picker is looked up again after the edit, as the old pointer would be invalid if the
        // pane had rebuilt the section.
        fill = control<QComboBox>(editor, "fillTo");
        fill->setCurrentIndex(0);
        emit fill->activated(0);
        QVERIFY(!plotOf(f).fillToColumnID);
    }

    void colorMapSection() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::heatmap, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QCOMPARE(entries(control<QComboBox>(editor, "colorMap")),
                 QStringList({"Viridis", "Inferno", "Plasma", "Blue–White–Red", "Rainbow", "Grayscale"}));
        QVERIFY(control<QCheckBox>(editor, "autoColorRange")->isChecked());
        QVERIFY(!control<QLineEdit>(editor, "zMin"));
        // Turning the automatic range off stores both bounds at once, 0 and 1, and creates the
        // fields for them. The two writes count as one undo step; turning it on again clears both,
        // which is what automatic means in the stored plot.
        control<QCheckBox>(editor, "autoColorRange")->click();
        QCOMPARE(plotOf(f).zMin, std::optional<double>(0));
        QCOMPARE(plotOf(f).zMax, std::optional<double>(1));
        QVERIFY(control<QLineEdit>(editor, "zMin"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        control<QCheckBox>(editor, "autoColorRange")->click();
        QVERIFY(!plotOf(f).zMin && !plotOf(f).zMax);

        QCOMPARE(control<QLineEdit>(editor, "colorBarTitle")->text(), QString("Intensity"));
        // Absent and cleared are different states for the title. While nothing is stored the field
        // shows Intensity; deleting that text stores a present value, so the user's choice to have
        // no title is not mistaken for the default.
        auto* title = control<QLineEdit>(editor, "colorBarTitle");
        title->selectAll();
        QTest::keyClick(title, Qt::Key_Delete);
        QCOMPARE(plotOf(f).colorBarTitle, std::optional<std::string>(""));

        clickStep(control<Stepper>(editor, "contourLines"), true);
        QCOMPARE(plotOf(f).contourLevels, std::optional<std::int64_t>(1));
        QCOMPARE(control<Stepper>(editor, "contourLines")->label()->text(), QString("Contour lines: 1"));
        // Contour lines count from zero, and zero is stored as absent. Stepping down from 1
        // therefore empties the optional, and the down button is disabled there so the count
        // cannot go negative.
        clickStep(control<Stepper>(editor, "contourLines"), false);
        QVERIFY(!plotOf(f).contourLevels);
        QVERIFY(!control<Stepper>(editor, "contourLines")->downButton()->isEnabled());
    }

    void onlyZMaxStored() {
        Fixture ids;
        Project p = plotProject(PlotKind::heatmap, ids);
        // One stored bound is enough to leave the automatic range. The missing lower bound is
        // shown as 0 beside the stored 5, the same value that turning automatic off would have
        // stored.
        p.graphs[0].plots[0].zMax = 5;
        EditingFixture f(std::move(p));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QVERIFY(!control<QCheckBox>(editor, "autoColorRange")->isChecked());
        QCOMPARE(control<QLineEdit>(editor, "zMin")->text(), localNumber(0));
        QCOMPARE(control<QLineEdit>(editor, "zMax")->text(), localNumber(5));
    }

    void markersDefaultByKind() {
        // With nothing stored, the box shows a default that depends on the kind: on for ternary,
        // off for polar and radar. A click must store the opposite of what was shown, so toggling
        // the raw optional without applying that default first would fail for ternary.
        for (auto [kind, on] : {std::pair{PlotKind::ternary, true}, std::pair{PlotKind::polar, false},
                                std::pair{PlotKind::radar, false}}) {
            Fixture ids;
            EditingFixture f(plotProject(kind, ids));
            PlotEditor editor(*f, ids.graph, ids.plot, false);
            QCOMPARE(control<QCheckBox>(editor, "showSymbols")->isChecked(), on);
            control<QCheckBox>(editor, "showSymbols")->click();
            QCOMPARE(plotOf(f).showPoints, std::optional<bool>(!on));
        }
    }

    void threeDColors() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::waterfall3D, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QCOMPARE(control<QCheckBox>(editor, "colorByZ")->text(), QString("Color each curve from the color map"));
        QVERIFY(control<QCheckBox>(editor, "colorByZ")->isChecked());
        control<QCheckBox>(editor, "colorByZ")->click();
        // Colouring by Z counts as on while absent, so switching it off has to store an explicit
        // false; clearing the value would turn it on again.
        QCOMPARE(plotOf(f).colorByZ, std::optional<bool>(false));
        QVERIFY(!control<QCheckBox>(editor, "meshLines"));
        Fixture ids2;
        // A second fixture with its own state lets the two kinds be compared side by side. The
        // same control carries a different label for each kind, and drop lines, unlike colouring
        // by Z, start off when absent.
        EditingFixture g(plotProject(PlotKind::scatter3D, ids2));
        PlotEditor scatter(*g, ids2.graph, ids2.plot, false);
        QCOMPARE(control<QCheckBox>(scatter, "colorByZ")->text(), QString("Color by Z value"));
        QVERIFY(!control<QCheckBox>(scatter, "dropLines")->isChecked());
        control<QCheckBox>(scatter, "dropLines")->click();
        QCOMPARE(g.project().graphs[0].plots[0].dropLines, std::optional<bool>(true));
    }

    void symbolControls() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::scatter, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QCOMPARE(entries(control<QComboBox>(editor, "shape")).size(), 7);
        // Shapes are chosen by their stored tag rather than by position, so reordering the list
        // would not break this line.
        chooseTag(control<QComboBox>(editor, "shape"), static_cast<int>(SymbolShape::diamond));
        QCOMPARE(plotOf(f).symbol, SymbolShape::diamond);
        QCOMPARE(control<Stepper>(editor, "symbolSize")->label()->text(), QString("Size: 5.0 pt"));
        // The size moves in steps of 0.5 with one decimal in the label, from 5.0 to 4.5, unlike
        // the line width with its quarter steps and two decimals.
        clickStep(control<Stepper>(editor, "symbolSize"), false);
        QCOMPARE(plotOf(f).symbolSize, 4.5);
        control<QCheckBox>(editor, "filled")->click();
        QVERIFY(!plotOf(f).symbolFilled);
    }

    void boxControls() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::box, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QVERIFY(!control<QCheckBox>(editor, "showPoints")->isChecked());
        QVERIFY(std::abs(control<ScaledSlider>(editor, "barWidth")->scaledValue() - 0.5) < 0.001);
        // The slider's end position stands for 0.95, not 1. The value is set without pressing the
        // handle, so a change outside a drag has to be stored too.
        control<ScaledSlider>(editor, "barWidth")->setValue(1000);
        QCOMPARE(plotOf(f).barWidth, std::optional<double>(0.95));
    }

    void colorPicker() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::line, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        // The replacement picker answers at once, where a real dialog would wait for the user.
        // QColor keeps components as 16-bit integers, so 0.25 comes back as 16384 / 65535, about
        // 0.250004; hence the tolerance instead of an exact match.
        ColorButton::setPicker([](const QColor&, QWidget*) { return QColor::fromRgbF(0.25f, 0.5f, 1.0f, 0.5f); });
        control<ColorButton>(editor, "color")->click();
        const RGBAColor c = plotOf(f).color;
        QVERIFY(std::abs(c.r - 0.25) < 1e-3 && std::abs(c.g - 0.5) < 1e-3 && std::abs(c.b - 1) < 1e-3 &&
                std::abs(c.a - 0.5) < 1e-3);
        // A colour in another model is converted; one without a conversion gives black.
        QCOMPARE(ColorButton::fromQColor(QColor::fromHsvF(0, 1, 1)), RGBAColor(1, 0, 0, 1));
        QCOMPARE(ColorButton::fromQColor(QColor()), RGBAColor::black);
        // A cancelled picker writes nothing.
        ColorButton::setPicker([](const QColor&, QWidget*) { return QColor(); });
        control<ColorButton>(editor, "color")->click();
        QCOMPARE(plotOf(f).color, c);
    }

    void removeCurve() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::line, ids));
        // The plot is made the selected target first, so that finding the page selected afterwards
        // shows that the removal moved the selection. Otherwise the target would name a plot that
        // is gone.
        f->setGraphTarget(target::Plot{ids.plot});
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        QTest::mouseClick(control<QPushButton>(editor, "removeCurve"), Qt::LeftButton);
        QVERIFY(f.project().graphs[0].plots.empty());
        QVERIFY(std::holds_alternative<target::Page>(f->graphTarget()));
        endTurn();
        f->undo();
        QCOMPARE(f.project().graphs[0].plots.size(), std::size_t(1));
    }

    void missingPlotTakesNoWrites() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::line, ids));
        // The graph exists but the plot id matches nothing, as when a curve disappears while its
        // pane is open. The editor must still build its controls, and typing into them must not
        // mark the document as changed.
        PlotEditor editor(*f, ids.graph, Uuid::random(), false);
        QTest::keyClicks(control<QLineEdit>(editor, "legendName"), "x");
        QVERIFY(!f->isDirty());
    }

    void labelsFollowTheLanguage() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::lineSymbol, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, false);
        f->setLanguage(AppLanguage::zh);
        QCOMPARE(sectionTitles(editor).front(), L10n::text("Curve", Lang::chinese));
        QCOMPARE(control<QPushButton>(editor, "removeCurve")->text(),
                 L10n::text("Remove Curve from Graph", Lang::chinese));
        // Guards the checks above: if the key had no Chinese text and lookup fell back to the
        // English, the label comparison would pass without any translation having taken place.
        QVERIFY(L10n::text("Remove Curve from Graph", Lang::chinese) != "Remove Curve from Graph");
        QVERIFY(!f->isDirty());
    }

    // The pane as drawn, kept in the test's review folder.
    void picture() {
        Fixture ids;
        EditingFixture f(plotProject(PlotKind::lineSymbol, ids));
        PlotEditor editor(*f, ids.graph, ids.plot, true);
        PaneHost window(editor, QSize(340, 560));
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The window is exposed before the grab so that the pane has its final size and layout.
        // The test checks that the image was saved, not what it looks like.
        QVERIFY(editor.grab().save(lumetrax::testing::reviewPath("lumetrax-plot-editor.png")));
    }
};

LUMETRAX_TEST_MAIN(PlotEditorTest)

}  // namespace plot_editor_test

#include "PlotEditorTest.moc"
