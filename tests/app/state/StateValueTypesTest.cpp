// The value types of the application state: the text tables of the tool, export-format and
// statistics enumerations, the equality and hashing of the tagged variants and records, and the
// identity of data sources kept apart from their equality.
#include <string>
#include <unordered_set>

#include <QtTest>

#include "app/state/AnalysisPreset.hpp"
#include "app/state/DataSource.hpp"
#include "app/state/ExportFormat.hpp"
#include "app/state/FormulaResult.hpp"
#include "app/state/GraphTarget.hpp"
#include "app/state/GraphTool.hpp"
#include "app/state/PlotRequest.hpp"
#include "app/state/PointRef.hpp"
#include "app/state/RangeSelection.hpp"
#include "app/state/SidebarItem.hpp"
#include "app/state/StatsKind.hpp"
#include "support/QtTestMain.hpp"

namespace state_value_types_test {

using namespace lumetrax;

namespace {

// Collects the texts in the order allCases<E>() yields them. The lists are later compared element
// by element, so a changed order of cases shows up just as a changed spelling does.
template <class E>
QStringList texts() {
    QStringList out;
    // The length goes in with the pointer, so the conversion does not rely on a terminating null.
    for (E value : allCases<E>())
        out << QString::fromUtf8(enumString(value).data(), qsizetype(enumString(value).size()));
    return out;
}

// Reads the text and writes the value back. The result is true only if a value was read and its
// text equals the input exactly, so false covers both an unread text and one read as a value with
// a different spelling.
template <class E>
bool parses(const QString& text) {
    const auto value = enumFromString<E>(text.toStdString());
    return value && enumString(*value) == text.toStdString();
}

// For literals in this test only: the parse result is dereferenced without a check, so the text
// must be a well-formed UUID.
Uuid uuid(const char* text) {
    return *Uuid::parse(text);
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once per row, fetching the columns by
// name. Column names and types must therefore agree between the two.
class StateValueTypesTest : public QObject {
    Q_OBJECT

private slots:
    // An enumeration type cannot be a table column, so each row stores the list already computed
    // from it. Adding, renaming or reordering a case means updating the expected list here.
    void enumerationTexts_data() {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("GraphTool") << texts<GraphTool>()
                                   << QStringList{"pointer", "zoom", "pan", "reader", "range", "mask", "anchor"};
        QTest::newRow("ExportFormat") << texts<ExportFormat>() << QStringList{"pdf", "svg", "png", "tiff"};
        QTest::newRow("StatsKind") << texts<StatsKind>() << QStringList{"descriptive", "tTest",       "anova",
                                                                        "twoWayAnova", "correlation", "normality"};
    }
    void enumerationTexts() {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    // The type column is a tag that readingTextIsExact turns into a template argument.
    void readingTextIsExact_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("tool") << "tool"
                              << "anchor" << true;
        QTest::newRow("tool, capital") << "tool"
                                       << "Pointer" << false;
        QTest::newRow("tool, blank") << "tool"
                                     << " pointer" << false;
        QTest::newRow("format") << "format"
                                << "tiff" << true;
        // The file extension of a format is not its text: "tif" belongs to the case whose text is
        // "tiff".
        QTest::newRow("format, extension") << "format"
                                           << "tif" << false;
        QTest::newRow("format, upper case") << "format"
                                            << "PDF" << false;
        QTest::newRow("stats") << "stats"
                               << "twoWayAnova" << true;
        QTest::newRow("stats, lower case") << "stats"
                                           << "ttest" << false;
        QTest::newRow("stats, empty") << "stats"
                                      << "" << false;
    }
    void readingTextIsExact() {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Any tag other than "tool" and "format" is read as StatsKind, so a row for a further
        // enumeration needs its own branch here.
        const bool parsed = type == "tool"     ? parses<GraphTool>(text)
                            : type == "format" ? parses<ExportFormat>(text)
                                               : parses<StatsKind>(text);
        QCOMPARE(parsed, valid);
    }

    void exportFormats_data() {
        // The format travels as a plain int, which needs no metatype declaration, and is cast back
        // in the test.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("vector");
        QTest::newRow("pdf") << int(ExportFormat::pdf) << "pdf" << true;
        QTest::newRow("svg") << int(ExportFormat::svg) << "svg" << true;
        QTest::newRow("png") << int(ExportFormat::png) << "png" << false;
        QTest::newRow("tiff") << int(ExportFormat::tiff) << "tif" << false;
    }
    void exportFormats() {
        QFETCH(int, format);
        QFETCH(QString, extension);
        QFETCH(bool, vector);
        const auto f = ExportFormat(format);
        QCOMPARE(QString::fromUtf8(fileExtension(f).data(), qsizetype(fileExtension(f).size())), extension);
        QCOMPARE(isVector(f), vector);
    }

    void sidebarItems() {
        const Uuid a = Uuid::random(), b = Uuid::random();
        QVERIFY(SidebarItem(sidebar::Graph{a}) == SidebarItem(sidebar::Graph{a}));
        QVERIFY(SidebarItem(sidebar::Graph{a}) != SidebarItem(sidebar::Graph{b}));
        QVERIFY(SidebarItem(sidebar::Graph{a}) != SidebarItem(sidebar::Worksheet{a}));  // the case counts
        QCOMPARE(itemID(SidebarItem(sidebar::Folder{b})), b);
        // One UUID in four different cases, with the graph given twice: five entries leave four.
        // The repeated graph collapses only if equal items also hash equally.
        const std::unordered_set<SidebarItem> set{sidebar::Worksheet{a}, sidebar::Graph{a}, sidebar::Layout{a},
                                                  sidebar::Folder{a}, sidebar::Graph{a}};
        QCOMPARE(set.size(), 4u);
    }

    void graphTargets() {
        const Uuid a = Uuid::random(), b = Uuid::random();
        QVERIFY(GraphTarget(target::Page{}) == GraphTarget(target::Page{}));
        QVERIFY(GraphTarget(target::Plot{a}) == GraphTarget(target::Plot{a}));
        QVERIFY(GraphTarget(target::Plot{a}) != GraphTarget(target::Plot{b}));
        QVERIFY(GraphTarget(target::Plot{a}) != GraphTarget(target::Annotation{a}));
        QVERIFY(GraphTarget(target::YAxis{}) != GraphTarget(target::Y2Axis{}));
        // Twelve entries, of which Page and Plot{a} come twice, leave ten. The cases without a
        // UUID must stay distinct from one another by case alone.
        const std::unordered_set<GraphTarget> set{target::Plot{a}, target::Plot{b},  target::Annotation{a},
                                                  target::Page{},  target::Title{},  target::XAxis{},
                                                  target::YAxis{}, target::Y2Axis{}, target::Legend{},
                                                  target::ZAxis{}, target::Page{},   target::Plot{a}};
        QCOMPARE(set.size(), 10u);
    }

    void pointsAndRanges() {
        const Uuid w = Uuid::random(), c = Uuid::random(), g = Uuid::random();
        // The repeated point collapses, while another row number or the two UUIDs swapped makes a
        // different point: four entries leave three.
        const std::unordered_set<PointRef> points{{w, c, 3}, {w, c, 3}, {w, c, 4}, {c, w, 3}};
        QCOMPARE(points.size(), 3u);
        QVERIFY((RangeSelection{g, 1, 2}) == (RangeSelection{g, 1.0, 2.0}));
        QVERIFY((RangeSelection{g, 1, 2}) != (RangeSelection{g, 1, 2.5}));
        QVERIFY((RangeSelection{g, 1, 2}) != (RangeSelection{w, 1, 2}));
    }

    void dataSourceIdentityAndEquality() {
        // One UUID is written in capitals and the rest in lower case, yet the expected identities
        // below are all in capitals, so the spelling of the input must not reach the identity.
        const Uuid w = uuid("0a1b2c3d-0000-4000-8000-00000000000a"), y = uuid("0A1B2C3D-0000-4000-8000-00000000000B");
        const Uuid g = uuid("0a1b2c3d-0000-4000-8000-00000000000c"), p = uuid("0a1b2c3d-0000-4000-8000-00000000000d");
        const DataSource plain{w, y, std::nullopt, std::nullopt, std::nullopt, "B", std::nullopt};
        // The identity joins four parts with bars, and a dash stands for each absent one.
        QCOMPARE(plain.id(), QString("0A1B2C3D-0000-4000-8000-00000000000A|0A1B2C3D-0000-4000-8000-00000000000B|-|-"));

        // The two random UUIDs need no fixed text because they do not enter the identity. The
        // fourth and fifth members do, and replace the dashes seen above.
        DataSource plotted{w, y, Uuid::random(), g, p, "Graph1: B", Uuid::random()};
        QCOMPARE(plotted.id(), QString("0A1B2C3D-0000-4000-8000-00000000000A|0A1B2C3D-0000-4000-8000-00000000000B|"
                                       "0A1B2C3D-0000-4000-8000-00000000000C|0A1B2C3D-0000-4000-8000-00000000000D"));
        DataSource relabelled = plotted;
        relabelled.label = "Other";
        relabelled.xColumnID.reset();
        relabelled.errorColumnID.reset();
        QCOMPARE(relabelled.id(), plotted.id());  // one identity
        QVERIFY(!(relabelled == plotted));        // but not equal
        // The set goes by equality, not by id(): both sources stay although they share an
        // identity, and only the repeated one drops out, so three entries leave two.
        const std::unordered_set<DataSource> set{plotted, relabelled, plotted};
        QCOMPARE(set.size(), 2u);
    }

    // Neither request is given an id, so each must get a fresh one by default; otherwise two
    // requests with the same content could not be told apart.
    void requestsAreNewEachTime() {
        const PlotRequest first{.kind = PlotKind::scatter};
        const PlotRequest second{.kind = PlotKind::scatter};
        QVERIFY(first.id != second.id);
        QVERIFY(!first.doubleY);
    }

    void formulaResults() {
        const FormulaResult ok = formula_result::Success{12};
        const FormulaResult failed = formula_result::Failure{"no worksheet"};
        // std::get throws if the variant holds another alternative, so these lines check the case
        // as well as its content.
        QCOMPARE(std::get<formula_result::Success>(ok).rows, 12);
        QCOMPARE(std::get<formula_result::Failure>(failed).message, QString("no worksheet"));
        QVERIFY(ok != failed);
        QVERIFY(AnalysisPreset::anchors == AnalysisPreset::anchors);
    }
};

LUMETRAX_TEST_MAIN(StateValueTypesTest)

}  // namespace state_value_types_test

#include "StateValueTypesTest.moc"
