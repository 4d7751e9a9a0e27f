// Stacked panels: the layout (name, rows, size, font, labels, spacing, linked X, panel order), each
// panel graph's palette colour by position and hidden legend, the starred template, the selection,
// one undo step, columns that give no graph (including a kind that refuses a single column, which
// must leave an earlier graph untouched) and a stack of more than six columns.
#include <QtTest>

#include <QStandardPaths>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "core/model/GraphTemplate.hpp"
#include "support/QtTestMain.hpp"

namespace stacked_panels_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A worksheet with an X column and eight Y columns.
struct Stack {
    EditingFixture f;
    Uuid sheetID;
    std::vector<Uuid> ys;
    explicit Stack(Project project = makeProject()) : f(std::move(project)) {
        const Worksheet& sheet = f.project().worksheets[0];
        sheetID = sheet.id;
        for (std::size_t c = 1; c < sheet.columns.size(); ++c) ys.push_back(sheet.columns[c].id);
    }
    static Project makeProject() {
        std::vector<Column> columns{numberColumn("A", "Time", "s", ColumnRole::x)};
        for (int c = 0; c < 8; ++c)
            columns.push_back(numberColumn(std::string(1, char('B' + c)), "Signal", "V", ColumnRole::y, 5, c + 1));
        Project p;
        p.worksheets.push_back(sheetOf("Data", std::move(columns)));
        return p;
    }
    std::vector<Uuid> first(std::size_t n) const { return std::vector<Uuid>(ys.begin(), ys.begin() + n); }
    const Graph& graph(const std::optional<Uuid>& id) const { return f.project().graphs[*f.project().graphIndex(*id)]; }
};

}  // namespace

class StackedPanelsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { runDelayedBlocks(10000); }

    void testLayoutOfThree() {
        Stack s;
        s.f->makeStackedPanels(s.sheetID, {s.ys[2], s.ys[0], s.ys[1]}, PlotKind::line);
        endTurn();
        const Project& p = s.f.project();
        QCOMPARE(p.graphs.size(), std::size_t{3});
        QCOMPARE(p.figureLayouts().size(), std::size_t{1});
        const FigureLayout& layout = p.layouts->at(0);
        QCOMPARE(layout.name, std::string("Stack1"));
        QCOMPARE(layout.rows, std::int64_t{3});
        QCOMPARE(layout.columns, std::int64_t{1});
        QCOMPARE(layout.widthCM, 8.5);
        QVERIFY(std::fabs(layout.heightCM - 11.1) < 1e-12);
        QCOMPARE(layout.fontSize, 8.0);
        QVERIFY(layout.labelStyle == PanelLabelStyle::parenLower);
        QCOMPARE(layout.spacingCM, 0.0);
        QCOMPARE(layout.linkX, std::optional<bool>(true));
        QVERIFY(!layout.folderID && !layout.freeform && !layout.items);
        QCOMPARE(layout.panels, (std::vector<std::optional<Uuid>>{p.graphs[0].id, p.graphs[1].id, p.graphs[2].id}));
        const std::vector<Uuid> order{s.ys[2], s.ys[0], s.ys[1]};
        for (std::size_t t = 0; t < 3; ++t) {
            const Graph& g = p.graphs[t];
            QCOMPARE(g.plots.size(), std::size_t{1});
            QCOMPARE(g.plots[0].yColumnID, order[t]);
            QVERIFY(g.plots[0].color == RGBAColor::palette(static_cast<std::int64_t>(t)));
            QVERIFY(!g.legend.visible);
            QCOMPARE(g.widthCM, 12.0);
        }
        QVERIFY(s.f->selection() == std::optional<SidebarItem>(sidebar::Layout{layout.id}));
        QCOMPARE(s.f->lastGraphID(), std::optional<Uuid>(p.graphs[2].id));
        QVERIFY(s.f->isDirty());
        QCOMPARE(s.f.steps(), std::size_t{1});
        QVERIFY(pendingDelays().empty());

        // A second stack counts up.
        s.f->makeStackedPanels(s.sheetID, {s.ys[3]}, PlotKind::scatter);
        const FigureLayout& second = s.f.project().layouts->at(1);
        QCOMPARE(second.name, std::string("Stack2"));
        QCOMPARE(second.rows, std::int64_t{1});
        QVERIFY(std::fabs(second.heightCM - 4.7) < 1e-12);
    }

    // A column the worksheet no longer holds gives plot making's graph without plots, which keeps
    // its place; the next panel keeps the colour of its position.
    void testColumnWithoutPlot() {
        Stack s;
        s.f->makeStackedPanels(s.sheetID, {s.ys[0], Uuid::random(), s.ys[2]}, PlotKind::line);
        const Project& p = s.f.project();
        QCOMPARE(p.graphs.size(), std::size_t{3});
        const FigureLayout& layout = p.layouts->at(0);
        QCOMPARE(layout.rows, std::int64_t{3});
        QVERIFY(p.graphs[0].plots[0].color == RGBAColor::palette(0));
        QVERIFY(p.graphs[1].plots.empty());
        QVERIFY(p.graphs[2].plots[0].color == RGBAColor::palette(2));
        QCOMPARE(layout.panels, (std::vector<std::optional<Uuid>>{p.graphs[0].id, p.graphs[1].id, p.graphs[2].id}));
    }

    // A kind that refuses a single column makes no graph: the graph plot making made last stays as
    // it was (not recoloured, legend kept, not put on a page), and no layout is made.
    void testRefusingKindLeavesEarlierGraph() {
        Stack s;
        s.f->makePlotsCore(s.sheetID, {s.ys[0], s.ys[1]}, PlotKind::line, false, std::nullopt);
        const Graph earlier = s.f.project().graphs[0];
        QCOMPARE(s.f->lastGraphID(), std::optional<Uuid>(earlier.id));
        s.f->makeStackedPanels(s.sheetID, {s.ys[4], s.ys[5]}, PlotKind::ternary);
        QCOMPARE(s.f.project().graphs.size(), std::size_t{1});
        QVERIFY(s.f.project().graphs[0] == earlier);
        QVERIFY(s.f.project().figureLayouts().empty());
    }

    // Eight columns: the first six are stacked (20.7 cm), and the user is told 0.4 s later.
    void testMoreThanSixColumns() {
        Stack s;
        s.f->makeStackedPanels(s.sheetID, s.ys, PlotKind::line);
        const Project& p = s.f.project();
        QCOMPARE(p.graphs.size(), std::size_t{6});
        const FigureLayout& layout = p.layouts->at(0);
        QCOMPARE(layout.rows, std::int64_t{6});
        QCOMPARE(layout.panels.size(), std::size_t{6});
        QVERIFY(std::fabs(layout.heightCM - 20.7) < 1e-12);
        for (std::size_t t = 0; t < 6; ++t) QCOMPARE(p.graphs[t].plots[0].yColumnID, s.ys[t]);
        QVERIFY(!s.f->message());
        runDelayedBlocks(AppState::messageDelayMs);
        QCOMPARE(s.f->message(), std::optional<QString>(QStringLiteral(
                                     "A stacked layout holds at most 6 panels; the first 6 columns were used.")));
    }

    // The starred template reaches every panel, axis ranges included, before colour and legend.
    void testTemplate() {
        Stack s;
        Graph style = defaultNewGraph("Style");
        style.widthCM = 20;
        style.xAxis.autoScale = false;
        style.xAxis.min = 0;
        style.xAxis.max = 50;
        style.legend.visible = true;
        const GraphTemplate starred(Uuid::random(), "Style", style, Date{0});
        s.f->templates().setTemplates({starred});
        s.f->templates().setDefaultTemplateID(starred.id);
        s.f->makeStackedPanels(s.sheetID, s.first(2), PlotKind::line);
        for (const Graph& g : s.f.project().graphs) {
            QCOMPARE(g.widthCM, 20.0);
            QVERIFY(!g.xAxis.autoScale);
            QCOMPARE(g.xAxis.max, 50.0);
            QVERIFY(!g.legend.visible);
        }
        QVERIFY(s.f.project().graphs[1].plots[0].color == RGBAColor::palette(1));
        s.f->templates().setDefaultTemplateID(std::nullopt);
        s.f->templates().setTemplates({});
    }

    void testNothingToDo() {
        Stack s;
        s.f->makeStackedPanels(Uuid::random(), s.first(2), PlotKind::line);
        s.f->makeStackedPanels(s.sheetID, {}, PlotKind::line);
        QVERIFY(s.f.project().graphs.empty());
        QVERIFY(s.f.project().figureLayouts().empty());
        QVERIFY(!s.f->isDirty());
    }
};

LUMETRAX_TEST_MAIN(StackedPanelsTest)

}  // namespace stacked_panels_test

#include "StackedPanelsTest.moc"
