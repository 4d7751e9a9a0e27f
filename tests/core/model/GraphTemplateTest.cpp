// Graph templates: stripping, the constructor, and the JSON record of the template library.
#include <gtest/gtest.h>

#include <set>

#include "core/model/GraphTemplate.hpp"

namespace graph_template_test {

using namespace lumetrax;

namespace {

// Fills the optional column references, so that stripping has something to remove, and adds style
// values such as the dash and the colour map, which must survive it.
PlotSpec boundPlot(const Uuid& worksheet, PlotKind kind) {
    PlotSpec p(Uuid::random(), worksheet, Uuid::random(), Uuid::random(), Uuid::random(), kind, RGBAColor::palette(1),
               2, LineStyle::dash, SymbolShape::square, 6, false, true, "legend", 0.5);
    p.xErrorColumnID = Uuid::random();
    p.ternaryColumnID = Uuid::random();
    p.fillToColumnID = Uuid::random();
    p.zColumnID = Uuid::random();
    p.sizeColumnID = Uuid::random();
    p.boxColumns = std::vector<Uuid>{Uuid::random()};
    p.heatmapColumns = std::vector<Uuid>{Uuid::random(), Uuid::random()};
    p.colorMap = ColorMap::plasma;
    return p;
}

// Builds the input for stripping: plots, an inset and a folder that point elsewhere, next to a top
// axis, an annotation and a 3D view that should remain.
Graph boundGraph() {
    Graph g = Graph::placeholder();
    g.id = Uuid::random();
    g.name = "Graph1";
    g.title = "Absorbance";
    // All three plots share one worksheet. That makes it visible when stripping hands out a
    // separate identifier to each.
    const Uuid sheet = Uuid::random();
    g.plots = {boundPlot(sheet, PlotKind::line), boundPlot(sheet, PlotKind::scatter), boundPlot(sheet, PlotKind::box)};
    g.insets = std::vector<Inset>{Inset(Uuid::random(), Uuid::random(), 0.5, 0.1, 0.4, 0.4)};
    g.folderID = Uuid::random();
    g.topAxis = TopAxis(AxisTransform::nmToEV);
    g.annotations = std::vector<Annotation>{
        Annotation(Uuid::random(), AnnotationKind::text, 1, 2, 3, 4, "peak", RGBAColor::black, 1, LineStyle::solid, 1)};
    g.view3D = View3D::standard();
    return g;
}

}  // namespace

TEST(GraphTemplate, StrippingRemovesEveryDataReference) {
    const Graph g = boundGraph();
    const Graph s = GraphTemplate::stripped(g);
    EXPECT_FALSE(s.insets);
    EXPECT_FALSE(s.folderID);
    std::set<Uuid> sheets;
    // Has to stop the test on failure, because the loop uses the same index for both graphs.
    ASSERT_EQ(s.plots.size(), 3u);
    for (std::size_t i = 0; i < s.plots.size(); ++i) {
        const PlotSpec& p = s.plots[i];
        const PlotSpec& before = g.plots[i];
        // Collects the new identifiers; a set drops duplicates, so a size of 3 afterwards means
        // that no two plots share one.
        sheets.insert(p.worksheetID);
        EXPECT_NE(p.worksheetID, before.worksheetID);
        EXPECT_FALSE(p.xColumnID);
        EXPECT_FALSE(p.errorColumnID);
        EXPECT_FALSE(p.xErrorColumnID);
        EXPECT_FALSE(p.ternaryColumnID);
        EXPECT_FALSE(p.fillToColumnID);
        EXPECT_FALSE(p.zColumnID);
        EXPECT_FALSE(p.boxColumns);
        EXPECT_FALSE(p.heatmapColumns);
        // Everything else of the plot stays.
        PlotSpec expected = before;
        // The new identifier is random and can't be predicted, so it is taken from the result.
        // That it really changed has been checked above.
        expected.worksheetID = p.worksheetID;
        expected.xColumnID = expected.errorColumnID = expected.xErrorColumnID = std::nullopt;
        expected.ternaryColumnID = expected.fillToColumnID = expected.zColumnID = std::nullopt;
        expected.boxColumns = expected.heatmapColumns = std::nullopt;
        EXPECT_EQ(p, expected);
    }
    EXPECT_EQ(sheets.size(), 3u);  // a fresh, different worksheet per plot

    // Puts the three altered parts back and compares whole graphs, which proves that stripping
    // touched no other field, the graph's own identifier included.
    Graph rest = s;
    rest.plots = g.plots;
    rest.insets = g.insets;
    rest.folderID = g.folderID;
    EXPECT_EQ(rest, g);
}

// The constructor does the stripping itself, so callers can pass a graph that is still bound to
// data.
TEST(GraphTemplate, MadeFromAGraphStoresItStripped) {
    const Uuid id = Uuid::random();
    const Date created{786297600.25};
    const GraphTemplate t(id, "Spectra", boundGraph(), created);
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(t.name, "Spectra");
    EXPECT_EQ(t.created, created);
    EXPECT_FALSE(t.graph.folderID);
    EXPECT_FALSE(t.graph.plots[0].xColumnID);
}

TEST(GraphTemplate, JSONRecord) {
    const GraphTemplate t(Uuid::random(), "Spectra", boundGraph(), Date{12.5});
    const Json j = t.toJSON();
    std::set<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.insert(k);
    // Compares the exact set of keys, so an additional key fails the test just as a missing one
    // does.
    EXPECT_EQ(keys, (std::set<std::string>{"created", "graph", "id", "name"}));
    EXPECT_TRUE(j["created"].is_number());
    // The date is a plain number in the record. 12.5 is exact in binary, so it can be compared
    // without a tolerance.
    EXPECT_EQ(j["created"].get<double>(), 12.5);
    EXPECT_EQ(j["id"], t.id.string());

    const GraphTemplate back = Coding::decode<GraphTemplate>(Coding::encode(t));
    EXPECT_EQ(back, t);
    // Equal templates must have equal hashes, or hashed containers would fail to find them.
    EXPECT_EQ(std::hash<GraphTemplate>{}(back), std::hash<GraphTemplate>{}(t));
}

TEST(GraphTemplate, ReadingDoesNotStrip) {
    // Built with the placeholder first, because the constructor would strip a bound graph; the
    // assignment to the field afterwards goes around that.
    GraphTemplate t(Uuid::random(), "Bound", Graph::placeholder(), Date{0});
    t.graph = boundGraph();  // as another writer may have left it
    // Reading returns what the record holds and does not repeat the constructor's stripping, so
    // code that relies on a template being unbound can't count on it after a read.
    const GraphTemplate back = GraphTemplate::fromJSON(t.toJSON());
    EXPECT_EQ(back.graph, t.graph);
    EXPECT_TRUE(back.graph.plots[0].xColumnID);
    EXPECT_TRUE(back.graph.insets);
}

TEST(GraphTemplate, EveryKeyIsRequired) {
    const Json full = GraphTemplate(Uuid::random(), "T", Graph::placeholder(), Date{1}).toJSON();
    for (const char* key : {"id", "name", "graph", "created"}) {
        // Starts from the full record each time, so exactly one key is missing and the error can
        // only come from that one.
        Json j = full;
        j.erase(key);
        EXPECT_THROW(GraphTemplate::fromJSON(j), CodingError) << key;
    }
    Json wrong = full;
    // The key is present but has the wrong type, which must fail like a missing key.
    wrong["created"] = "yesterday";
    EXPECT_THROW(GraphTemplate::fromJSON(wrong), CodingError);
}

}  // namespace graph_template_test
