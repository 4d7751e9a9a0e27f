// Graph pages: the placeholder, key sets, required and optional keys, the 3D test, list identity.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/model/Graph.hpp"

#include "support/RecordKeys.hpp"

namespace graph_test {

using namespace lumetrax;
using namespace lumetrax::testsupport;

namespace {

// The keys a graph must write and must find on reading. Several tests below share the list, so a
// new required field has to be entered here.
const std::set<std::string> kRequired{"id",       "name",  "title", "showTitle", "widthCM", "heightCM", "fontName",
                                      "fontSize", "xAxis", "yAxis", "y2Axis",    "useY2",   "plots",    "legend"};
// Keys that are written only when the field has a value. Together with the fourteen required ones,
// a fully filled graph writes twenty.
const std::set<std::string> kOptional{"equalAspect", "insets", "topAxis", "annotations", "folderID", "view3D"};

PlotSpec plotOf(PlotKind kind, std::int64_t position) {
    return PlotSpec(Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random(), std::nullopt, kind,
                    RGBAColor::palette(position), 1, LineStyle::solid, symbolCycle(position), 5, true, false, "", 0);
}

// Sets all six optional fields and moves many others off their placeholder values, so a field lost
// in writing or reading makes the round trip unequal.
Graph graphWithEverything() {
    Graph g = Graph::placeholder();
    g.id = Uuid::random();
    g.name = "Graph1";
    g.title = "Spectra";
    g.showTitle = true;
    g.widthCM = 16.5;
    g.heightCM = 10;
    g.fontName = "Times";
    g.fontSize = 9;
    g.xAxis.title = "Wavelength (nm)";
    // The X axis has a title and this one a log scale, while the Y axis is left as it was. The
    // three therefore differ, and swapped axis keys would be caught.
    g.y2Axis.logScale = true;
    g.useY2 = true;
    // Two plots are needed: later tests break the one at index 1 and swap the pair.
    g.plots = {plotOf(PlotKind::line, 0), plotOf(PlotKind::lineSymbol, 1)};
    g.legend = LegendSpec(true, LegendPosition::custom, true, 0.7, 0.1);
    g.equalAspect = true;
    g.insets = std::vector<Inset>{Inset(Uuid::random(), Uuid::random(), 0.6, 0.05, 0.35, 0.35)};
    g.topAxis = TopAxis(AxisTransform::nmToEV);
    g.annotations = std::vector<Annotation>{
        Annotation(Uuid::random(), AnnotationKind::arrow, 1, 2, 3, 4, "A", RGBAColor::black, 1, LineStyle::solid, 1)};
    g.folderID = Uuid::random();
    g.view3D = View3D::standard();
    return g;
}

TEST(Graph, PlaceholderWritesTheFourteenRequiredKeys) {
    const Graph& g = Graph::placeholder();
    Json j = g.toJSON();
    EXPECT_EQ(keysOf(j), kRequired);
    for (const char* axis : {"xAxis", "yAxis", "y2Axis"}) EXPECT_EQ(j[axis].size(), 11u) << axis;
    // Three keys only: the legend's custom coordinates are left out when it has none.
    EXPECT_EQ(keysOf(j["legend"]), (std::set<std::string>{"visible", "position", "showFrame"}));
    EXPECT_EQ(j["legend"]["position"], "auto");
    // An empty plot list is still written, because the key is required on reading.
    EXPECT_EQ(j["plots"], Json::array());
    EXPECT_EQ(j["fontName"], "Helvetica");
    EXPECT_EQ(j["widthCM"], 12);
    EXPECT_EQ(j["heightCM"], 9);
    EXPECT_EQ(j["fontSize"], 12);
    EXPECT_EQ(j["name"], "");
    EXPECT_EQ(j["showTitle"], false);
    EXPECT_EQ(j["useY2"], false);
    EXPECT_EQ(g.xAxis, AxisSpec::standard());
    EXPECT_EQ(g.y2Axis, AxisSpec::standard());
}

TEST(Graph, PlaceholderIdentifierIsStableWithinARun) {
    EXPECT_EQ(Graph::placeholder().id, Graph::placeholder().id);
    // The same object is returned each time, which is why its identifier holds still. Graphs
    // copied from it share that identifier until they get their own.
    EXPECT_EQ(&Graph::placeholder(), &Graph::placeholder());
    EXPECT_NE(Graph::placeholder().id, Uuid{});
}

TEST(Graph, EveryFieldRoundTripsUnderItsOwnKey) {
    Graph g = graphWithEverything();
    Json j = g.toJSON();
    std::set<std::string> all = kRequired;
    all.insert(kOptional.begin(), kOptional.end());
    EXPECT_EQ(keysOf(j), all);
    // Only the transform was given to the top axis; the title was filled in from it.
    EXPECT_EQ(j["topAxis"]["title"], "Energy (eV)");
    // Goes through the encoded form and back, not just through the JSON object, so the text step
    // is covered too.
    Graph back = Coding::decode<Graph>(Coding::encode(g));
    EXPECT_EQ(back, g);
}

TEST(Graph, EachRequiredKeyMissingOrNullFailsTheRead) {
    expectEachKeyRequired<Graph>(graphWithEverything().toJSON(), kRequired);
}

TEST(Graph, MissingOptionalKeysReadAsNone) {
    Json j = graphWithEverything().toJSON();
    for (const auto& k : kOptional) j.erase(k);
    // Puts one erased key back as null. Five keys are now absent and one is null, and both must
    // read as none.
    j["insets"] = nullptr;
    Graph g = Coding::read<Graph>(j);
    // Each optional is tested for presence, so even a stored false for equalAspect would fail
    // here.
    EXPECT_FALSE(g.equalAspect || g.insets || g.topAxis || g.annotations || g.folderID || g.view3D);
    // Back to fourteen keys: the null that was read is not written out again.
    EXPECT_EQ(g.toJSON().size(), kRequired.size());
}

TEST(Graph, OneBrokenPlotMakesTheWholeGraphUnreadable) {
    Json j = graphWithEverything().toJSON();
    j["plots"][1].erase("symbolSize");
    // Catches by hand because the message matters as well as the type: it must give the path to
    // the fault, with the plot's index and the key.
    try {
        Coding::read<Graph>(j);
        FAIL() << "read a graph with a broken plot";
    } catch (const CodingError& e) {
        EXPECT_NE(std::string(e.what()).find("plots[1].symbolSize"), std::string::npos) << e.what();
    }
    // Starts again from an intact record; otherwise the plot broken above would cause the error
    // and hide whether the annotation does.
    j = graphWithEverything().toJSON();
    // An unknown kind inside an optional list is an error too; the list is not quietly read as
    // none.
    j["annotations"][0]["kind"] = "Text";
    EXPECT_THROW(Coding::read<Graph>(j), CodingError);
    j = graphWithEverything().toJSON();
    j["view3D"]["zAxis"].erase("minorCount");
    EXPECT_THROW(Coding::read<Graph>(j), CodingError);
}

TEST(Graph, IsThreeDimensionalWhenAnyPlotIs) {
    Graph g = Graph::placeholder();
    EXPECT_FALSE(g.is3D());
    g.view3D = View3D::standard();
    // A stored view does not make a graph 3D; only its plots decide.
    EXPECT_FALSE(g.is3D());
    // The 3D plot stands in the middle, so looking at just the first or the last plot would give
    // the wrong answer.
    g.plots = {plotOf(PlotKind::line, 0), plotOf(PlotKind::scatter3D, 1), plotOf(PlotKind::line, 2)};
    EXPECT_TRUE(g.is3D());
    g.view3D.reset();
    EXPECT_TRUE(g.is3D());
    // With no stored view, the resolved one falls back to the standard view.
    EXPECT_EQ(g.resolvedView3D(), View3D::standard());
}

TEST(Graph, PlotOrderAndEveryStoredFieldCountForEquality) {
    Graph g = graphWithEverything();
    Graph h = g;
    EXPECT_EQ(g, h);
    // The same two plots in another order: the list is compared by position, not as a set.
    std::swap(h.plots[0], h.plots[1]);
    EXPECT_NE(g, h);
    h = g;
    // A change deep inside an optional list must count too. h was reset to g just before, so this
    // is the only difference.
    h.annotations->front().y2 = 5;
    EXPECT_NE(g, h);
    h = g;
    h.view3D->zAxis.minorCount = 2;
    EXPECT_NE(g, h);
}

TEST(Graph, EmptyDecorationListsStayDistinctFromNone) {
    Graph g = Graph::placeholder();
    g.insets = std::vector<Inset>{};
    g.annotations = std::vector<Annotation>{};
    Json j = g.toJSON();
    EXPECT_EQ(j["insets"], Json::array());
    EXPECT_EQ(j["annotations"], Json::array());
    Graph back = Coding::decode<Graph>(Coding::encode(g));
    // Stops the test if either list is missing, because the next lines dereference both.
    ASSERT_TRUE(back.insets && back.annotations);
    EXPECT_TRUE(back.insets->empty());
    EXPECT_TRUE(back.annotations->empty());
    // The identifier and all other fields are the same, so the empty lists alone make the graphs
    // unequal.
    EXPECT_NE(back, Graph::placeholder());
}

TEST(Graph, AnyPageSizeIsStoredUnchanged) {
    Graph g = Graph::placeholder();
    // Zero and a negative height pass through without clamping or an error, so code that uses the
    // page size can't assume it is positive.
    g.widthCM = 0;
    g.heightCM = -3.25;
    Graph back = Coding::decode<Graph>(Coding::encode(g));
    EXPECT_EQ(back.widthCM, 0);
    EXPECT_EQ(back.heightCM, -3.25);
    // 72 points to the inch and 2.54 cm to the inch give about 28.35 points per centimetre. The
    // comparison allows for rounding in the division.
    EXPECT_DOUBLE_EQ(Graph::pointsPerCentimetre * 2.54, 72);
}

TEST(Graph, ConstructorTakesTheRequiredFieldsAndLeavesTheRestNone) {
    Uuid id = Uuid::random();
    Graph g(id, "G", "T", true, 8, 6, "Arial", 10, AxisSpec::standard(), AxisSpec::standard(), AxisSpec::standard(),
            true, {plotOf(PlotKind::pie, 0)}, LegendSpec());
    EXPECT_EQ(g.id, id);
    EXPECT_EQ(g.fontName, "Arial");
    EXPECT_TRUE(g.useY2);
    EXPECT_FALSE(g.equalAspect || g.insets || g.topAxis || g.annotations || g.folderID || g.view3D);
    // An absent setting counts as false when asked through this method.
    EXPECT_FALSE(g.isEqualAspect());
}

}  // namespace

}  // namespace graph_test
