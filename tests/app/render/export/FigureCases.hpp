// Pages of a paper's figures made from a seed: a graph of any kind alone, or as a panel of a
// 2 × 2 or 3 × 2 figure, at the sizes and font sizes papers use, with one to twelve series of
// long names (firms, countries in Chinese and Japanese, regions whose names share a long
// beginning, El Niño years, months of a sea-temperature record) and none, one or two insets of
// any kind in its corners. The plots are made from worksheets of a few dozen rows as the Plot
// menu makes them (PlotRules). The same seed always gives the same case, and a case's text names
// everything it was made of, so that a page found at fault can be made again alone. Seeds from
// `widenedFrom` on also draw titles and axis titles of two lines, 3 × 3 and 4 × 3 figures that
// mix radar, pie, polar and 3D panels with cartesian ones, names in Cyrillic, Greek, Korean,
// Thai, Arabic, Hebrew and Devanagari or differing only at their end or in their middle, and
// what a user sets by hand: a legend in a chosen corner (often the corner of an inset), a top
// axis, a right Y axis, annotations with labels; the seeds before it make the same pages as they
// always did.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/actions/DefaultFactories.hpp"
#include "app/actions/PlotRules.hpp"
#include "app/render/export/ExportPage.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::testing::figures {

inline constexpr std::array<PlotKind, 20> allKinds{
    PlotKind::line,    PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column,    PlotKind::stackedColumn,
    PlotKind::area,    PlotKind::stick,   PlotKind::step,       PlotKind::heatmap,   PlotKind::box,
    PlotKind::violin,  PlotKind::bubble,  PlotKind::pie,        PlotKind::polar,     PlotKind::radar,
    PlotKind::ternary, PlotKind::surface3D, PlotKind::scatter3D, PlotKind::waterfall3D, PlotKind::bar3D};

inline bool isSpecial(PlotKind kind) {
    return kind == PlotKind::pie || kind == PlotKind::polar || kind == PlotKind::radar || kind == PlotKind::ternary;
}

inline QString kindName(PlotKind kind) {
    const std::string_view name = EnumStrings<PlotKind>::names[static_cast<std::size_t>(kind)];
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

enum class Names { firms, countries, regions, ninoYears, months, scripts, russianMonths, periods, stations };
inline constexpr std::array<const char*, 9> namesNames{"firms",
                                                        "CJK countries",
                                                        "shared-beginning regions",
                                                        "Niño years",
                                                        "months",
                                                        "cities in seven scripts",
                                                        "Russian months",
                                                        "periods differing at their end",
                                                        "stations differing in their middle"};

inline const std::array<std::string, 12>& namesOf(Names names) {
    static const std::array<std::string, 12> firms{"General Motors Corporation",
                                                   "United States Steel Corporation",
                                                   "General Electric Company",
                                                   "Chrysler Corporation",
                                                   "Atlantic Refining Company",
                                                   "International Business Machines",
                                                   "Union Oil Company of California",
                                                   "Westinghouse Electric Corporation",
                                                   "Goodyear Tire and Rubber Company",
                                                   "Diamond Match Company",
                                                   "American Steel Foundries",
                                                   "Standard Oil Company of Indiana"};
    static const std::array<std::string, 12> countries{
        "中华人民共和国（中国大陆）", "日本国（にっぽんこく）", "大韩民国",       "ドイツ連邦共和国",
        "フランス共和国",             "イタリア共和国",         "アメリカ合衆国", "印度共和国",
        "ブラジル連邦共和国",         "ロシア連邦",             "オーストラリア連邦", "墨西哥合众国"};
    static const std::array<std::string, 12> regions{
        "Violent crimes per 100,000 — Northeast",       "Violent crimes per 100,000 — Midwest",
        "Violent crimes per 100,000 — South",           "Violent crimes per 100,000 — West",
        "Violent crimes per 100,000 — New England",     "Violent crimes per 100,000 — Mid-Atlantic",
        "Violent crimes per 100,000 — East North Central", "Violent crimes per 100,000 — West North Central",
        "Violent crimes per 100,000 — South Atlantic",  "Violent crimes per 100,000 — East South Central",
        "Violent crimes per 100,000 — Mountain",        "Violent crimes per 100,000 — Pacific"};
    static const std::array<std::string, 12> years{
        "1950–1951 Niño 1+2 annual cycle", "1957–1958 Niño 1+2 annual cycle", "1965–1966 Niño 1+2 annual cycle",
        "1972–1973 Niño 1+2 annual cycle", "1982–1983 Niño 1+2 annual cycle", "1986–1987 Niño 1+2 annual cycle",
        "1991–1992 Niño 1+2 annual cycle", "1997–1998 Niño 1+2 annual cycle", "2002–2003 Niño 1+2 annual cycle",
        "2009–2010 Niño 1+2 annual cycle", "2015–2016 Niño 1+2 annual cycle", "2023–2024 Niño 1+2 annual cycle"};
    static const std::array<std::string, 12> months{
        "January sea-surface temperature, Niño 1+2 region",   "February sea-surface temperature, Niño 1+2 region",
        "March sea-surface temperature, Niño 1+2 region",     "April sea-surface temperature, Niño 1+2 region",
        "May sea-surface temperature, Niño 1+2 region",       "June sea-surface temperature, Niño 1+2 region",
        "July sea-surface temperature, Niño 1+2 region",      "August sea-surface temperature, Niño 1+2 region",
        "September sea-surface temperature, Niño 1+2 region", "October sea-surface temperature, Niño 1+2 region",
        "November sea-surface temperature, Niño 1+2 region",  "December sea-surface temperature, Niño 1+2 region"};
    // Cities' temperature records named in their own scripts, as a locale's names come.
    static const std::array<std::string, 12> scripts{"Москва, среднемесячная температура",
                                                     "Санкт-Петербург",
                                                     "Αθήνα, μέση μηνιαία θερμοκρασία",
                                                     "Θεσσαλονίκη",
                                                     "서울특별시 월평균 기온",
                                                     "부산광역시",
                                                     "กรุงเทพมหานคร อุณหภูมิเฉลี่ยรายเดือน",
                                                     "เชียงใหม่",
                                                     "القاهرة، متوسط درجة الحرارة الشهري",
                                                     "ירושלים, טמפרטורה חודשית ממוצעת",
                                                     "नई दिल्ली, मासिक औसत तापमान",
                                                     "मुंबई"};
    // Names that differ only in their last word.
    static const std::array<std::string, 12> russianMonths{
        "Температура поверхности моря, январь",  "Температура поверхности моря, февраль",
        "Температура поверхности моря, март",    "Температура поверхности моря, апрель",
        "Температура поверхности моря, май",     "Температура поверхности моря, июнь",
        "Температура поверхности моря, июль",    "Температура поверхности моря, август",
        "Температура поверхности моря, сентябрь", "Температура поверхности моря, октябрь",
        "Температура поверхности моря, ноябрь",  "Температура поверхности моря, декабрь"};
    // A mortality record by year of a war: the names differ only in their last characters.
    static const std::array<std::string, 12> periods = [] {
        std::array<std::string, 12> p;
        for (int i = 0; i < 12; ++i)
            p[static_cast<std::size_t>(i)] = "Deaths from zymotic diseases per 1,000 soldiers, Apr " +
                                             std::to_string(1854 + i) + "–Mar " + std::to_string(1855 + i);
        return p;
    }();
    static const std::array<std::string, 12> stations{
        "Monthly mean rainfall at Kew Gardens station, 1961–1990 average",
        "Monthly mean rainfall at Armagh Observatory station, 1961–1990 average",
        "Monthly mean rainfall at Oxford Radcliffe station, 1961–1990 average",
        "Monthly mean rainfall at Durham University station, 1961–1990 average",
        "Monthly mean rainfall at Ben Nevis summit station, 1961–1990 average",
        "Monthly mean rainfall at Stornoway Airport station, 1961–1990 average",
        "Monthly mean rainfall at Valentia Island station, 1961–1990 average",
        "Monthly mean rainfall at Eskdalemuir station, 1961–1990 average",
        "Monthly mean rainfall at Lerwick station, 1961–1990 average",
        "Monthly mean rainfall at Sheffield Weston Park station, 1961–1990 average",
        "Monthly mean rainfall at Cambridge NIAB station, 1961–1990 average",
        "Monthly mean rainfall at Aberporth station, 1961–1990 average"};
    switch (names) {
        case Names::scripts:
            return scripts;
        case Names::russianMonths:
            return russianMonths;
        case Names::periods:
            return periods;
        case Names::stations:
            return stations;
        case Names::months:
            return months;
        case Names::firms:
            return firms;
        case Names::countries:
            return countries;
        case Names::regions:
            return regions;
        default:
            return years;
    }
}

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
inline constexpr std::array<const char*, 4> cornerNames{"TL", "TR", "BL", "BR"};

struct InsetCase {
    PlotKind kind = PlotKind::scatter;
    int series = 1;
    Names names = Names::firms;
    Corner corner = Corner::topRight;
    double width = 0.4, height = 0.4;  // fractions of the host's plot rectangle
};

// Where the legend stands: placed by the page, or in a corner the user chose.
enum class LegendPlace { automatic, topLeft, topRight, bottomLeft, bottomRight };
inline constexpr std::array<const char*, 5> legendPlaceNames{"auto", "TL", "TR", "BL", "BR"};

struct GraphCase {
    PlotKind kind = PlotKind::line;
    double widthCM = 12, heightCM = 9, fontSize = 12;  // of a graph alone; a panel takes its figure's font
    int series = 1;
    Names names = Names::firms;
    std::vector<InsetCase> insets;
    bool twoLineTitles = false;  // a page title and X and Y titles of two lines each
    LegendPlace legend = LegendPlace::automatic;
    bool topAxis = false;     // with a title
    bool rightAxis = false;   // the last series on a right Y axis
    int annotations = 0;      // labelled texts and arrows over the data
};

enum class Arrangement { alone, twoByTwo, threeByTwo, threeByThree, fourByThree };

struct Case {
    std::uint64_t seed = 0;
    Arrangement arrangement = Arrangement::alone;
    int rows = 1, columns = 1;
    double widthCM = 12, heightCM = 9, fontSize = 12;  // the figure's (a graph alone: its own)
    std::vector<GraphCase> graphs;                      // one, or one per panel
};

// What a case was made of, in a line: enough to tell it from every other and to read its faults.
inline QString describe(const InsetCase& inset) {
    return QString("%1 inset %2 (%3 series, %4, %5 x %6)")
        .arg(kindName(inset.kind), cornerNames[static_cast<int>(inset.corner)])
        .arg(inset.series)
        .arg(namesNames[static_cast<int>(inset.names)])
        .arg(inset.width, 0, 'f', 2)
        .arg(inset.height, 0, 'f', 2);
}

inline QString describe(const GraphCase& g, bool panel) {
    QString s = kindName(g.kind);
    if (!panel) s += QString(" %1 x %2 cm %3 pt").arg(g.widthCM).arg(g.heightCM).arg(g.fontSize);
    s += QString(", %1 series of %2").arg(g.series).arg(namesNames[static_cast<int>(g.names)]);
    if (g.twoLineTitles) s += ", titles of two lines";
    if (g.legend != LegendPlace::automatic)
        s += QString(", legend set in %1").arg(legendPlaceNames[static_cast<int>(g.legend)]);
    if (g.topAxis) s += ", top axis";
    if (g.rightAxis) s += ", right axis";
    if (g.annotations > 0) s += QString(", %1 annotations").arg(g.annotations);
    for (const InsetCase& inset : g.insets) s += ", " + describe(inset);
    return s;
}

inline QString describe(const Case& c) {
    QString s = QString("seed %1: ").arg(c.seed);
    if (c.arrangement == Arrangement::alone) return s + describe(c.graphs.front(), false);
    s += QString("figure of %1 rows x %2 columns, %3 x %4 cm %5 pt: ")
             .arg(c.rows)
             .arg(c.columns)
             .arg(c.widthCM)
             .arg(c.heightCM)
             .arg(c.fontSize);
    QStringList panels;
    for (std::size_t i = 0; i < c.graphs.size(); ++i)
        panels << QString("(%1) %2").arg(QChar('a' + static_cast<int>(i))).arg(describe(c.graphs[i], true));
    return s + panels.join("; ");
}

// The first seed whose case is drawn from the widened space (titles of two lines, 3 × 3 and 4 × 3
// figures, names in seven more scripts, and what a user sets by hand).
inline constexpr std::uint64_t widenedFrom = 1200;

// What a widened case draws besides, from a generator of its own so that the rest of the case is
// drawn as before: names in other scripts or differing at their end, titles of two lines.
inline void widenLinesAndScripts(GraphCase& g, std::mt19937_64& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    if (pick(3) == 0) g.names = pick(3) == 0 ? Names::russianMonths : Names::scripts;
    for (InsetCase& inset : g.insets)
        if (pick(4) == 0) inset.names = Names::scripts;
    g.twoLineTitles = pick(3) == 0;
}

inline bool hasCartesianAxes(PlotKind kind) {
    return !isSpecial(kind) && !is3D(kind);
}

// What a user sets by hand on a graph of a widened case, drawn from a generator of its own so that
// the rest of the case is drawn as before.
inline void setByHand(GraphCase& g, std::mt19937_64& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    const bool legend = g.kind != PlotKind::box && g.kind != PlotKind::violin && g.kind != PlotKind::heatmap &&
                        !is3D(g.kind);
    // Names not already drawn in other scripts may differ at their end or in their middle.
    const bool otherScript = g.names == Names::scripts || g.names == Names::russianMonths;
    if (pick(3) == 0 && !otherScript) g.names = pick(2) == 0 ? Names::periods : Names::stations;
    for (InsetCase& inset : g.insets)
        if (pick(4) == 0 && inset.names != Names::scripts) inset.names = pick(2) == 0 ? Names::periods : Names::stations;
    if (legend && pick(2) == 0) {
        g.legend = static_cast<LegendPlace>(1 + pick(4));
        // Often the corner of an inset: the legend stands beside it.
        if (!g.insets.empty() && pick(2) == 0) {
            const Corner wanted = static_cast<Corner>(static_cast<int>(g.legend) - 1);
            InsetCase& first = g.insets.front();
            for (InsetCase& other : g.insets)
                if (other.corner == wanted) other.corner = first.corner;
            first.corner = wanted;
        }
    }
    if (hasCartesianAxes(g.kind)) {
        g.topAxis = pick(4) == 0;
        g.rightAxis = g.series >= 2 && g.kind != PlotKind::box && g.kind != PlotKind::violin &&
                      g.kind != PlotKind::heatmap && pick(5) == 0;
        const bool annotated = g.kind != PlotKind::box && g.kind != PlotKind::violin && g.kind != PlotKind::heatmap;
        g.annotations = annotated ? std::max(0, pick(5) - 2) : 0;
    }
}

// The case of a seed. The kind of the first graph and the arrangement run through every value in
// turn as the seed counts up (twenty kinds, then three arrangements, five from `widenedFrom` on),
// the rest is drawn at random.
inline Case caseOf(std::uint64_t seed) {
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ULL + 17);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(random() >> 11) * (1.0 / 9007199254740992.0);
    };
    static constexpr std::array<std::array<double, 2>, 5> graphSizes{
        {{5, 4}, {8, 6}, {8.5, 12}, {12, 9}, {17, 8}}};
    static constexpr std::array<std::array<double, 2>, 3> figureSizes{{{17, 8}, {8.5, 12}, {12, 9}}};
    auto insetOf = [&](Corner corner) {
        InsetCase inset;
        inset.kind = allKinds[static_cast<std::size_t>(pick(20))];
        inset.series = 1 + pick(6);
        inset.names = static_cast<Names>(pick(5));
        inset.corner = corner;
        inset.width = std::round(uniform(0.3, 0.48) * 100) / 100;
        inset.height = std::round(uniform(0.3, 0.5) * 100) / 100;
        return inset;
    };
    auto graphOf = [&](PlotKind kind, int insets) {
        GraphCase g;
        g.kind = kind;
        const auto& size = graphSizes[static_cast<std::size_t>(pick(5))];
        g.widthCM = size[0];
        g.heightCM = size[1];
        g.fontSize = 7 + pick(6);
        g.series = 1 + pick(12);
        g.names = static_cast<Names>(pick(5));
        std::array<Corner, 4> corners{Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight};
        std::shuffle(corners.begin(), corners.end(), random);
        for (int i = 0; i < insets; ++i) g.insets.push_back(insetOf(corners[static_cast<std::size_t>(i)]));
        return g;
    };

    Case c;
    c.seed = seed;
    const PlotKind first = allKinds[seed % allKinds.size()];
    const bool widened = seed >= widenedFrom;
    c.arrangement = static_cast<Arrangement>((seed / allKinds.size()) % (widened ? 5 : 3));
    const int insets = pick(3);
    std::mt19937_64 lines(seed * 0x94D049BB133111EBULL + 11);
    auto widen = [&] {
        if (!widened) return;
        for (GraphCase& g : c.graphs) widenLinesAndScripts(g, lines);
        std::mt19937_64 byHand(seed * 0xD1B54A32D192ED03ULL + 5);
        for (GraphCase& g : c.graphs) setByHand(g, byHand);
    };
    if (c.arrangement == Arrangement::alone) {
        c.graphs.push_back(graphOf(first, insets));
        c.widthCM = c.graphs.front().widthCM;
        c.heightCM = c.graphs.front().heightCM;
        c.fontSize = c.graphs.front().fontSize;
        widen();
        return c;
    }
    const bool large = c.arrangement == Arrangement::threeByThree || c.arrangement == Arrangement::fourByThree;
    // Figures of nine or twelve panels fill a page or a column: 17 × 17, 12 × 17 or 8.5 × 12 cm,
    // set in 6 to 12 points.
    static constexpr std::array<std::array<double, 2>, 3> largeSizes{{{17, 17}, {12, 17}, {8.5, 12}}};
    const auto& size = (large ? largeSizes : figureSizes)[static_cast<std::size_t>(pick(3))];
    c.widthCM = size[0];
    c.heightCM = size[1];
    c.fontSize = large ? 6 + pick(7) : 7 + pick(6);
    if (c.arrangement == Arrangement::twoByTwo) {
        c.rows = c.columns = 2;
    } else if (c.arrangement == Arrangement::threeByThree) {
        c.rows = c.columns = 3;
    } else if (c.arrangement == Arrangement::fourByThree) {
        c.rows = 4;
        c.columns = 3;
    } else {
        // Three across and two down on a wide page, two across and three down on a tall one.
        const bool tall = c.heightCM > c.widthCM;
        c.rows = tall ? 3 : 2;
        c.columns = tall ? 2 : 3;
    }
    c.graphs.push_back(graphOf(first, insets));
    // A large figure holds at least one radar, pie, polar or 3D panel among the others.
    const int special = large ? 1 + pick(c.rows * c.columns - 1) : -1;
    static constexpr std::array<PlotKind, 7> roundOr3D{PlotKind::radar,     PlotKind::pie,       PlotKind::polar,
                                                       PlotKind::surface3D, PlotKind::scatter3D, PlotKind::waterfall3D,
                                                       PlotKind::bar3D};
    for (int i = 1; i < c.rows * c.columns; ++i) {
        const PlotKind kind = i == special ? roundOr3D[static_cast<std::size_t>(pick(7))]
                                           : allKinds[static_cast<std::size_t>(pick(20))];
        c.graphs.push_back(graphOf(kind, pick(5) == 0 ? 1 : 0));
    }
    widen();
    return c;
}

// ---- The worksheets and graphs of a case ----

// A few dozen rows of each series: investment-like growth with a business cycle, seasonal
// cycles, compositions; every value positive so that pies, polar and ternary charts read them.
inline std::vector<std::optional<double>> seriesValues(int series, int rows, std::uint64_t salt, double scale) {
    std::mt19937_64 random(salt * 31 + static_cast<std::uint64_t>(series));
    std::vector<std::optional<double>> v;
    const double base = scale * (0.4 + 0.15 * series), growth = 0.02 + 0.01 * (series % 4);
    for (int k = 0; k < rows; ++k) {
        const double noise = static_cast<double>(random() % 1000) / 1000.0 - 0.5;
        v.push_back(base * (1 + growth * k) * (1 + 0.18 * std::sin(0.7 * k + series) + 0.08 * noise));
    }
    return v;
}

inline Column textColumn(const std::string& name, const std::vector<std::string>& texts) {
    Column x(Uuid::random(), "N", name, "", "", ColumnRole::x, Cells(std::vector<std::optional<double>>{}));
    x.texts = TextCells(std::vector<std::optional<std::string>>(texts.begin(), texts.end()));
    return x;
}

// A graph of the kind with its series, made as the Plot menu makes it, added to the project with
// its worksheet.
inline Graph makeGraph(Project& project, PlotKind kind, int series, Names names, std::uint64_t salt,
                       const std::string& graphName) {
    const auto& pool = namesOf(names);
    const int n = std::clamp(series, 1, 12);
    constexpr int rows = 24;
    Worksheet sheet(Uuid::random(), "Data " + graphName, "", {});
    Graph graph = defaultNewGraph(graphName);
    auto apply = [&](const std::vector<Uuid>& ids, bool isNew) {
        (void)PlotRules::apply(sheet, ids, kind, false, graph, isNew);
    };
    std::vector<std::optional<double>> index;
    switch (kind) {
        case PlotKind::pie: {
            std::vector<std::string> slices(pool.begin(), pool.begin() + n);
            sheet.columns.push_back(textColumn("Firm", slices));
            std::vector<std::optional<double>> shares;
            for (int i = 0; i < n; ++i) shares.push_back(*seriesValues(i, 1, salt, 100)[0]);
            apply({sheet.appendColumn(ColumnRole::y, "Gross investment 1954", "million USD", Cells(shares))}, true);
            break;
        }
        case PlotKind::polar: {
            for (int k = 0; k < rows; ++k) index.push_back(15.0 * k);
            sheet.appendColumn(ColumnRole::x, "Month of the year", "°", Cells(index));
            std::vector<Uuid> ids;
            for (int i = 0; i < n; ++i)
                ids.push_back(sheet.appendColumn(ColumnRole::y, pool[static_cast<std::size_t>(i)], "°C",
                                                 Cells(seriesValues(i, rows, salt, 24))));
            apply(ids, true);
            break;
        }
        case PlotKind::ternary: {
            std::vector<std::optional<double>> sand;
            for (int k = 0; k < rows; ++k) sand.push_back(20 + 50 * std::abs(std::sin(0.37 * k + salt % 7)));
            sheet.appendColumn(ColumnRole::x, "Sand fraction", "%", Cells(sand));
            std::vector<std::pair<Uuid, Uuid>> pairs;
            for (int i = 0; i < n; ++i) {
                const Uuid y = sheet.appendColumn(ColumnRole::y, "Silt fraction", "%",
                                                  Cells(seriesValues(i, rows, salt, 30)));
                const Uuid z = sheet.appendColumn(ColumnRole::y, "Clay fraction", "%",
                                                  Cells(seriesValues(i + 5, rows, salt, 20)));
                pairs.emplace_back(y, z);
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) apply({pairs[i].first, pairs[i].second}, i == 0);
            // A soil-texture triangle: its corners name the fractions, its legend the samples.
            for (std::size_t i = 0; i < graph.plots.size(); ++i) graph.plots[i].legendName = pool[i];
            break;
        }
        case PlotKind::scatter3D: {
            for (int k = 0; k < rows; ++k) index.push_back(1935 + k);
            sheet.appendColumn(ColumnRole::x, "Year", "", Cells(index));
            std::vector<std::pair<Uuid, Uuid>> pairs;
            for (int i = 0; i < n; ++i) {
                const Uuid y = sheet.appendColumn(ColumnRole::y, pool[static_cast<std::size_t>(i)], "million USD",
                                                  Cells(seriesValues(i, rows, salt, 400)));
                const Uuid z = sheet.appendColumn(ColumnRole::y, "Capital stock", "million USD",
                                                  Cells(seriesValues(i + 3, rows, salt, 900)));
                pairs.emplace_back(y, z);
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) apply({pairs[i].first, pairs[i].second}, i == 0);
            break;
        }
        case PlotKind::bubble: {
            for (int k = 0; k < rows; ++k) index.push_back(1935 + k);
            sheet.appendColumn(ColumnRole::x, "Year", "", Cells(index));
            std::vector<Uuid> ids;
            for (int i = 0; i < n; ++i) {
                ids.push_back(sheet.appendColumn(ColumnRole::y, pool[static_cast<std::size_t>(i)], "million USD",
                                                 Cells(seriesValues(i, rows, salt, 400))));
                ids.push_back(sheet.appendColumn(ColumnRole::y, "Capital stock", "million USD",
                                                 Cells(seriesValues(i + 3, rows, salt, 900))));
            }
            apply(ids, true);
            break;
        }
        default: {
            // One X of years and a Y column per series: the ordinary kinds, box and violin plots of
            // the series as groups, heat maps and 3D surfaces of them as a matrix (of at least two).
            for (int k = 0; k < rows; ++k) index.push_back(1935 + k);
            sheet.appendColumn(ColumnRole::x, "Year", "", Cells(index));
            // A matrix's columns stand along Y at the number their names carry: sea temperatures
            // at depths.
            const bool matrix = kind == PlotKind::heatmap || is3D(kind);
            std::vector<Uuid> ids;
            for (int i = 0; i < (matrix ? std::max(n, 2) : n); ++i)
                ids.push_back(sheet.appendColumn(
                    ColumnRole::y,
                    matrix ? "Sea temperature at " + std::to_string(5 * (i + 1)) + " m" : pool[static_cast<std::size_t>(i)],
                    matrix ? "°C" : "million USD", Cells(seriesValues(i, rows, salt, matrix ? 20 : 400))));
            apply(ids, true);
            break;
        }
    }
    // The automatic legend of a paper's figure, on every kind whose series it names (a box or violin
    // plot names its groups on its axis, a heat map and a 3D graph show a colour bar).
    if (kind != PlotKind::box && kind != PlotKind::violin && kind != PlotKind::heatmap && !is3D(kind))
        graph.legend.visible = true;
    project.worksheets.push_back(std::move(sheet));
    return graph;
}

inline Inset insetAt(const Uuid& graph, const InsetCase& c) {
    constexpr double m = 0.03;
    const bool left = c.corner == Corner::topLeft || c.corner == Corner::bottomLeft;
    const bool top = c.corner == Corner::topLeft || c.corner == Corner::topRight;
    return Inset(Uuid::random(), graph, left ? m : 1 - c.width - m, top ? m : 1 - c.height - m, c.width, c.height);
}

// The labels of a widened case's annotations: texts the user sets at a point of the data, which
// the page places nothing over but does not move.
inline constexpr std::array<const char*, 2> annotationTexts{"Recession of 1937–38", "Korean War begins"};

// The legend's corner, the axes and the annotations a widened case sets on its graph (made with
// `salt`: the annotations point at its first series' values).
inline void setByHand(Graph& g, const GraphCase& gc, std::uint64_t salt) {
    switch (gc.legend) {
        case LegendPlace::automatic:
            break;
        case LegendPlace::topLeft:
            g.legend.position = LegendPosition::topLeft;
            break;
        case LegendPlace::topRight:
            g.legend.position = LegendPosition::topRight;
            break;
        case LegendPlace::bottomLeft:
            g.legend.position = LegendPosition::bottomLeft;
            break;
        case LegendPlace::bottomRight:
            g.legend.position = LegendPosition::bottomRight;
            break;
    }
    if (gc.topAxis) g.topAxis = TopAxis(AxisTransform::same, "Year of the record");
    if (gc.rightAxis && g.plots.size() >= 2) {
        g.useY2 = true;
        g.plots.back().onRightAxis = true;
        g.y2Axis.title = "Capital stock (million USD)";
    }
    if (gc.annotations > 0) {
        // Over the first series' values: a labelled point and a labelled arrow.
        const std::vector<std::optional<double>> v = seriesValues(0, 24, salt, 400);
        const auto& labels = annotationTexts;
        std::vector<Annotation> notes;
        for (int i = 0; i < gc.annotations; ++i) {
            const int k = i == 0 ? 3 : 15;
            const double x = 1935 + k, y = *v[static_cast<std::size_t>(k)];
            if (i == 0)
                notes.emplace_back(Uuid::random(), AnnotationKind::text, x, y, 0, 0, labels[0], RGBAColor::black, 1,
                                   LineStyle::solid, 1);
            else
                notes.emplace_back(Uuid::random(), AnnotationKind::arrow, x - 3, y * 1.25, x, y, labels[1],
                                   RGBAColor::black, 1, LineStyle::solid, 1);
        }
        g.annotations = std::move(notes);
    }
}

// A case made: the project and the page to export, with the graphs the page shows (panels or the
// graph alone, in order) and the graphs drawn as their insets.
struct Scene {
    Project project;
    ExportPage page = ExportPage::graph({});
    std::vector<Uuid> graphs;
    std::vector<std::vector<Uuid>> insets;  // per graph of `graphs`
};

inline Scene sceneOf(const Case& c) {
    Scene s;
    std::uint64_t salt = c.seed * 131;
    int made = 0;
    auto name = [&] { return "Graph" + std::to_string(++made); };
    std::vector<Graph> extra;
    for (const GraphCase& gc : c.graphs) {
        Graph g = makeGraph(s.project, gc.kind, gc.series, gc.names, ++salt, name());
        if (gc.twoLineTitles) {
            g.title = "Gross investment of ten large firms\n1935–1954, in million USD";
            g.showTitle = true;
            g.xAxis.title = "Year of the record\n(calendar year)";
            g.yAxis.title = "Gross investment\n(million USD of 1947)";
        }
        setByHand(g, gc, salt);
        g.widthCM = gc.widthCM;
        g.heightCM = gc.heightCM;
        g.fontSize = c.arrangement == Arrangement::alone ? gc.fontSize : c.fontSize;
        std::vector<Inset> insets;
        std::vector<Uuid> ids;
        for (const InsetCase& ic : gc.insets) {
            Graph inner = makeGraph(s.project, ic.kind, ic.series, ic.names, ++salt, name());
            insets.push_back(insetAt(inner.id, ic));
            ids.push_back(inner.id);
            extra.push_back(std::move(inner));
        }
        if (!insets.empty()) g.insets = insets;
        s.graphs.push_back(g.id);
        s.insets.push_back(ids);
        s.project.graphs.push_back(std::move(g));
    }
    for (Graph& g : extra) s.project.graphs.push_back(std::move(g));
    if (c.arrangement == Arrangement::alone) {
        s.page = ExportPage::graph(s.project.graphs.front());
        return s;
    }
    std::vector<std::optional<Uuid>> panels(s.graphs.begin(), s.graphs.end());
    const FigureLayout layout(Uuid::random(), "Figure", c.rows, c.columns, panels, c.widthCM, c.heightCM, c.fontSize,
                              PanelLabelStyle::parenLower, 0.3);
    s.project.setFigureLayouts({layout});
    s.page = ExportPage::layout(layout);
    return s;
}

}  // namespace lumetrax::testing::figures
