// The texts of a paper's figures as the SVG export draws them: group names of box, violin, column
// and bubble plots (fields of study, in English and Chinese) on small graphs, in an inset and in
// the panels of two multi-panel figures. A shortened name keeps at least four letters (a Chinese
// character counting two) and never reads as the beginning of another drawn name; within a figure
// every axis title has one size and every tick label one size; no text leaves its page, panel or
// inset.
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/ReviewExports.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "core/model/ProjectFile.hpp"
#include "support/QtTestMain.hpp"

namespace figure_text_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// No name begins as a word of an axis title does, so that a title's line never reads as a name.
const std::vector<std::string> fields{"Computer Science",
                                      "Public Health",
                                      "Health Sciences",
                                      "Forestry and Wildlife",
                                      "Communication Studies",
                                      "Architecture",
                                      "Civil Engineering",
                                      "Economics",
                                      "Linguistics",
                                      "Pharmacology",
                                      "Biochemistry",
                                      "Philosophy",
                                      "Nursing",
                                      "Political Science",
                                      "Chemical Engineering",
                                      "Environmental Science",
                                      "Veterinary Medicine",
                                      "Journalism",
                                      "Physics",
                                      "Psychology"};
const std::vector<std::string> fieldsZh{"计算机科学", "公共卫生", "健康科学", "林业与野生动物", "传播学",
                                        "建筑学",     "土木工程", "经济学",   "语言学",         "药理学",
                                        "生物化学",   "哲学",     "护理学",   "政治学",         "化学工程",
                                        "环境科学",   "兽医学",   "新闻学",   "物理学",         "心理学"};
const std::string xTitle = "Field of study", xTitleZh = "学科";
const std::string yTitle = "Mean salary at graduation (thousand US dollars)", yTitleZh = "毕业时平均年薪（千美元）";

// Salaries of a group's twelve graduates: made up, spread like survey figures.
std::vector<std::optional<double>> salaries(std::size_t group) {
    std::vector<std::optional<double>> v;
    for (int k = 0; k < 12; ++k)
        v.push_back(38 + 3.1 * static_cast<double>(group % 7) + 4 * std::sin(1.7 * k + static_cast<double>(group)));
    return v;
}

// A box, violin, column or bubble plot of the first `groups` fields, sized and set in `fontSize`.
Graph fieldGraph(Project& project, PlotKind kind, std::size_t groups, bool chinese, double widthCM, double heightCM,
                 double fontSize) {
    const std::vector<std::string> names((chinese ? fieldsZh : fields).begin(),
                                         (chinese ? fieldsZh : fields).begin() + static_cast<long>(groups));
    SheetBuilder sheet;
    PlotSpec plot;
    if (kind == PlotKind::box || kind == PlotKind::violin) {
        std::vector<std::optional<double>> rows;
        for (int k = 0; k < 12; ++k) rows.push_back(k + 1);
        const Uuid row = sheet.add(rows, "Graduate");
        std::vector<Uuid> ids;
        for (std::size_t i = 0; i < names.size(); ++i) ids.push_back(sheet.add(salaries(i), names[i]));
        plot = plotOf(kind, sheet.sheet, row, ids.front());
        plot.boxColumns = ids;
    } else {
        const Uuid x = addNames(sheet, names);
        std::vector<std::optional<double>> y, size;
        for (std::size_t i = 0; i < names.size(); ++i) {
            y.push_back(*salaries(i)[3]);
            size.push_back(1 + static_cast<double>(i % 5));
        }
        plot = plotOf(kind, sheet.sheet, x, sheet.add(y, "Salary"));
        if (kind == PlotKind::bubble) plot.sizeColumnID = sheet.add(size, "Graduates");
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.legend.visible = false;
    g.xAxis.title = chinese ? xTitleZh : xTitle;
    g.yAxis.title = chinese ? yTitleZh : yTitle;
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    return g;
}

// Salaries over the years of two fields as lines with their legend, or as a scatter.
Graph yearsGraph(Project& project, bool scatter) {
    SheetBuilder sheet;
    std::vector<std::optional<double>> years;
    for (int k = 0; k < 12; ++k) years.push_back(2000 + 2 * k);
    const Uuid x = sheet.add(years, "Year");
    std::vector<PlotSpec> plots;
    for (std::size_t c = 0; c < 2; ++c)
        plots.push_back(plotOf(scatter ? PlotKind::scatter : PlotKind::line, sheet.sheet, x,
                               sheet.add(salaries(c), c == 0 ? "Sweden" : "Japan")));
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.xAxis.title = "Year of graduation";
    g.yAxis.title = yTitle;
    return g;
}

struct Scene {
    Project project;
    ExportPage page = ExportPage::graph({});
    std::vector<std::string> titles;  // every axis title of the scene
};

Scene graphScene(PlotKind kind, std::size_t groups, bool chinese, double widthCM, double heightCM, double fontSize) {
    Scene s;
    const Graph g = fieldGraph(s.project, kind, groups, chinese, widthCM, heightCM, fontSize);
    s.project.graphs = {g};
    s.page = ExportPage::graph(g);
    s.titles = {g.xAxis.title, g.yAxis.title};
    return s;
}

// Six panels: curves with their legend, a violin of twelve fields, a box plot of twelve in
// Chinese, columns of eight, bubbles of eight in Chinese, and a scatter holding a box plot of
// twelve fields as an inset. Two rows of three on 17 × 8 cm, or three rows of two on 8.5 × 12 cm.
Scene figureScene(bool tall, double fontSize) {
    Scene s;
    Project& p = s.project;
    Graph scatter = yearsGraph(p, true);
    const Graph inset = fieldGraph(p, PlotKind::box, 12, false, 12, 9, fontSize);
    scatter.insets = std::vector<Inset>{Inset(Uuid::random(), inset.id, 0.45, 0.04, 0.53, 0.6)};
    scatter.legend.visible = false;
    p.graphs = {yearsGraph(p, false),
                fieldGraph(p, PlotKind::violin, 12, false, 12, 9, fontSize),
                fieldGraph(p, PlotKind::box, 12, true, 12, 9, fontSize),
                fieldGraph(p, PlotKind::column, 8, false, 12, 9, fontSize),
                fieldGraph(p, PlotKind::bubble, 8, true, 12, 9, fontSize),
                scatter,
                inset};
    std::vector<std::optional<Uuid>> panels;
    for (std::size_t i = 0; i < 6; ++i) panels.push_back(p.graphs[i].id);
    const FigureLayout layout(Uuid::random(), "Figure", tall ? 3 : 2, tall ? 2 : 3, panels, tall ? 8.5 : 17,
                              tall ? 12 : 8, fontSize, PanelLabelStyle::parenLower, 0.3);
    p.setFigureLayouts({layout});
    s.page = ExportPage::layout(layout);
    for (const Graph& g : p.graphs) s.titles.insert(s.titles.end(), {g.xAxis.title, g.yAxis.title});
    return s;
}

// A text as drawn: its upright box on the page as the text-box tap takes it, the clip it was
// drawn in (a panel's frame, an inset's), its size.
struct Drawn {
    std::string text;
    Rect box;
    std::optional<Rect> clip;
    double size = 0;
};

std::vector<Drawn> drawnTexts(const Scene& scene) {
    const TextService& service = TextService::written();
    RecordingContext rec;
    TextBoxTap tap(rec, service);
    scene.page.draw(tap, scene.page.size(), scene.project, &service);
    const PageRead read = readPage(rec);
    std::vector<Drawn> out;
    for (std::size_t i = 0; i < read.texts.size() && i < tap.textBoxes().size(); ++i)
        out.push_back({read.texts[i].text, tap.textBoxes()[i], read.texts[i].clip, read.texts[i].size});
    return out;
}

const std::string ellipsis = "\u2026";

bool cut(const std::string& s) {
    return s.size() >= ellipsis.size() && s.compare(s.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
}

// A text as it reads: without its ellipsis and blanks.
std::string stem(std::string s) {
    if (cut(s)) s.resize(s.size() - ellipsis.size());
    std::erase(s, ' ');
    return s;
}

// Letters as a reader counts them: a Chinese character (or full-width punctuation) two, any
// other character one.
std::size_t letters(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += len == 3 && c >= 0xE3 ? 2 : 1;  // U+3000 … U+FFFF: CJK and full-width forms
        i += len;
    }
    return n;
}

bool isNumber(const std::string& s) {
    bool digit = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digit = true;
        else if (std::string_view(".-+e").find(c) == std::string_view::npos && static_cast<unsigned char>(c) < 0x80)
            return false;
    }
    return digit;
}

// The names drawn, each the run of consecutive lines that together begin one of the groups'
// names, and the texts of each role, on one graph or one inset (texts drawn in one clip).
struct Read {
    struct Name {
        std::string text;  // its lines, blanks between
        std::vector<std::size_t> texts;
    };
    std::vector<Name> names;
    std::vector<std::size_t> ticks;
    std::vector<std::size_t> titles;
};

Read readTexts(const std::vector<Drawn>& drawn, const std::vector<std::size_t>& in,
               const std::vector<std::string>& titles) {
    std::vector<std::string> names, titleStems;
    for (const auto* list : {&fields, &fieldsZh})
        for (const std::string& n : *list) names.push_back(stem(n));
    for (const std::string& t : titles) titleStems.push_back(stem(t));
    auto begins = [&](const std::string& s) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(s); });
    };
    auto isName = [&](const std::string& s) { return std::find(names.begin(), names.end(), s) != names.end(); };
    Read out;
    bool open = false;
    for (std::size_t i : in) {
        const std::string& t = drawn[i].text;
        if (isNumber(t)) {
            out.ticks.push_back(i);
            open = false;
            continue;
        }
        if (open && begins(stem(out.names.back().text + t))) {
            out.names.back().text += " " + t;
            out.names.back().texts.push_back(i);
        } else if (begins(stem(t))) {
            out.names.push_back({t, {i}});
        } else {
            open = false;
            if (std::any_of(titleStems.begin(), titleStems.end(),
                            [&](const std::string& s) { return !stem(t).empty() && s.find(stem(t)) != s.npos; }))
                out.titles.push_back(i);
            continue;
        }
        out.ticks.push_back(i);
        open = !cut(t) && !isName(stem(out.names.back().text));
    }
    return out;
}

QString describe(const Drawn& d) {
    return QString("\"%1\" at %2 (%3 pt)").arg(QString::fromStdString(d.text), text(d.box)).arg(d.size);
}

// Faults of one graph's or inset's names: shortened to fewer than four letters, or reading as
// the beginning of another.
void checkNames(const Read& read, QStringList& faults) {
    for (const Read::Name& a : read.names) {
        if (!cut(a.text)) continue;
        if (letters(stem(a.text)) < 4) faults << QString("\"%1\" keeps too little").arg(QString::fromStdString(a.text));
        for (const Read::Name& b : read.names)
            if (&a != &b && stem(b.text).starts_with(stem(a.text)))
                faults << QString("\"%1\" reads as \"%2\"")
                              .arg(QString::fromStdString(a.text), QString::fromStdString(b.text));
    }
}

// Faults of a role whose texts are not of one size.
void checkOneSize(const std::vector<Drawn>& drawn, const std::vector<std::size_t>& role, const QString& what,
                  QStringList& faults) {
    if (role.empty()) return;
    const auto [small, large] = std::minmax_element(
        role.begin(), role.end(), [&](std::size_t a, std::size_t b) { return drawn[a].size < drawn[b].size; });
    if (drawn[*large].size > 1.05 * drawn[*small].size)
        faults << what + ": " + describe(drawn[*large]) + " and " + describe(drawn[*small]);
}

// Every fault of a scene: texts outside their page or clip; names shortened too far or alike;
// a role of more than one size among the texts drawn outside insets.
QStringList faultsOf(const Scene& scene, const std::vector<Drawn>& drawn) {
    QStringList faults;
    const Size size = scene.page.size();
    const Rect page{0, 0, size.width, size.height};
    // The graphs' own areas: the page, or each panel's frame.
    std::vector<Rect> areas{page};
    if (const auto* layout = std::get_if<FigureLayout>(&scene.page.page)) {
        const LayoutRenderer renderer(*layout, scene.project);
        const double band = renderer.labelBand();
        areas.clear();
        for (const Rect& c : renderer.cellRects(size)) areas.push_back({c.x, c.y + band, c.width, c.height - band});
    }
    auto isArea = [&](const std::optional<Rect>& clip) {
        return std::any_of(areas.begin(), areas.end(),
                           [&](const Rect& a) { return clip ? near(*clip, a, 1e-6) : near(a, page, 1e-6); });
    };
    // Texts by the clip they were drawn in: a graph's area or an inset.
    std::vector<std::optional<Rect>> clips;
    std::vector<std::vector<std::size_t>> byClip;
    std::vector<std::size_t> outsideInsets;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& d = drawn[i];
        if (!within(d.box, page)) faults << describe(d) + " leaves the page";
        if (d.clip && !within(d.box, *d.clip)) faults << describe(d) + " leaves " + text(*d.clip);
        std::size_t k = 0;
        while (k < clips.size() && !(clips[k] == d.clip)) ++k;
        if (k == clips.size()) {
            clips.push_back(d.clip);
            byClip.emplace_back();
        }
        byClip[k].push_back(i);
        if (isArea(d.clip)) outsideInsets.push_back(i);
    }
    for (const std::vector<std::size_t>& in : byClip) checkNames(readTexts(drawn, in, scene.titles), faults);
    const Read figure = readTexts(drawn, outsideInsets, scene.titles);
    checkOneSize(drawn, figure.titles, "axis titles", faults);
    checkOneSize(drawn, figure.ticks, "tick labels", faults);
    return faults;
}

PlotKind kindNamed(const QString& name) {
    if (name == "box") return PlotKind::box;
    if (name == "column") return PlotKind::column;
    if (name == "bubble") return PlotKind::bubble;
    return PlotKind::violin;
}

}  // namespace

class FigureTextTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Liberation Sans stands in for Helvetica; the Chinese names need a CJK font.
        if (!TextService::written().hasFamily("Helvetica")) QSKIP("no Helvetica or its metric twin");
    }

    void namesOfSmallGraphs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("groups");
        QTest::addColumn<bool>("chinese");
        const std::array<const char*, 4> kinds{"violin", "box", "column", "bubble"};
        std::size_t k = 0;
        for (const auto& [w, h] : {std::pair{5.0, 4.0}, std::pair{8.0, 6.0}})
            for (double fs : {10.0, 11.0, 12.0})
                for (int groups : {8, 12, 20})
                    for (bool zh : {false, true}) {
                        const char* kind = kinds[k++ % kinds.size()];
                        QTest::newRow(qPrintable(QString("%1 %2 x %3 cm, %4 pt, %5 %6")
                                                     .arg(kind)
                                                     .arg(w)
                                                     .arg(h)
                                                     .arg(fs)
                                                     .arg(groups)
                                                     .arg(zh ? "Chinese" : "English")))
                            << QString(kind) << w << h << fs << groups << zh;
                    }
        // The small violin of a paper's twelve fields, whose names were cut to two letters.
        QTest::newRow("the paper's violin, 5 x 4 cm, 12 pt") << "violin" << 5.0 << 4.0 << 12.0 << 12 << false;
    }
    void namesOfSmallGraphs() {
        QFETCH(QString, kind);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, fontSize);
        QFETCH(int, groups);
        QFETCH(bool, chinese);
        const Scene scene =
            graphScene(kindNamed(kind), static_cast<std::size_t>(groups), chinese, width, height, fontSize);
        const std::vector<Drawn> drawn = drawnTexts(scene);
        QStringList faults = faultsOf(scene, drawn);
        // Some names are drawn: where none could be, the axis would not say what it shows.
        std::vector<std::size_t> all(drawn.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        if (readTexts(drawn, all, scene.titles).names.empty()) faults << "no name drawn";
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // Groups (or a line graph's plots in its legend) named alike but for their ends, under a Y
    // title that begins as they do: where the title must be shortened, what shows of it does not
    // read as the beginning of a group's or a legend entry's name (it keeps its end, its shared
    // beginning an ellipsis).
    void yTitleApartFromGroupNames_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fontSize");
        const QStringList regions{"Violent crimes per 100,000 — Northeast", "Violent crimes per 100,000 — Midwest",
                                  "Violent crimes per 100,000 — South", "Violent crimes per 100,000 — West"};
        // Chinese parts no words with blanks, and the title holds a whole name.
        const QStringList countries{"中华人民共和国（中国大陆）", "日本国（にっぽんこく）", "大韩民国",
                                    "ドイツ連邦共和国"};
        const QString chineseTitle = "中华人民共和国（中国大陆） gross investment in plant and equipment (million USD)";
        for (const char* kind : {"violin", "box", "line"})
            for (const auto& [names, title] :
                 {std::pair{regions, QString("Violent crimes per 100,000 — Northeast (reported)")},
                  std::pair{countries, chineseTitle}})
                for (const auto& [w, h, fs] :
                     {std::tuple{5.0, 4.0, 12.0}, std::tuple{6.0, 4.5, 11.0}, std::tuple{5.0, 4.0, 9.0}})
                    QTest::newRow(
                        qPrintable(QString("%1, \"%2\", %3 x %4 cm, %5 pt").arg(kind, title).arg(w).arg(h).arg(fs)))
                        << QString(kind) << names << title << w << h << fs;
    }
    void yTitleApartFromGroupNames() {
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        QFETCH(QString, title);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, fontSize);
        std::vector<std::string> groups;
        for (const QString& name : names) groups.push_back(name.toStdString());
        Scene scene;
        SheetBuilder sheet;
        std::vector<std::optional<double>> rows;
        for (int k = 0; k < 12; ++k) rows.push_back(k + 1);
        const Uuid row = sheet.add(rows, "Year");
        std::vector<Uuid> ids;
        for (std::size_t i = 0; i < groups.size(); ++i) ids.push_back(sheet.add(salaries(i), groups[i]));
        std::vector<PlotSpec> plots;
        if (kind == "line") {
            // One plot a region, named in the legend.
            for (const Uuid& id : ids) plots.push_back(plotOf(PlotKind::line, sheet.sheet, row, id));
        } else {
            PlotSpec plot = plotOf(kindNamed(kind), sheet.sheet, row, ids.front());
            plot.boxColumns = ids;
            plots.push_back(plot);
        }
        scene.project.worksheets.push_back(sheet.sheet);
        Graph g = graphOf(plots);
        g.legend.visible = kind == "line";
        g.yAxis.title = title.toStdString();
        g.widthCM = width;
        g.heightCM = height;
        g.fontSize = fontSize;
        scene.project.graphs = {g};
        scene.page = ExportPage::graph(g);
        const std::vector<Drawn> drawn = drawnTexts(scene);
        // The Y title: the turned texts left of every number, in the order drawn.
        double numbersLeft = INFINITY;
        for (const Drawn& d : drawn)
            if (isNumber(d.text)) numbersLeft = std::min(numbersLeft, d.box.minX());
        std::string shown;
        for (const Drawn& d : drawn)
            if (d.box.height > d.box.width && d.box.maxX() <= numbersLeft) shown += d.text;
        QVERIFY2(!shown.empty(), "the Y title is drawn");
        // The page is too small for the title whole: it is shortened, at its end or its beginning.
        QVERIFY2(shown.find(ellipsis) != std::string::npos, qPrintable(QString::fromStdString(shown)));
        for (const Drawn& d : drawn)
            QVERIFY2(within(d.box, {0, 0, scene.page.size().width, scene.page.size().height}),
                     qPrintable(describe(d) + " leaves the page"));
        if (!cut(shown)) return;
        const std::string read = stem(shown);
        for (const std::string& name : groups) {
            const std::string whole = stem(name);
            QVERIFY2(!(whole.size() > read.size() && whole.starts_with(read)),
                     qPrintable(QString("the Y title \"%1\" reads as the beginning of \"%2\"")
                                    .arg(QString::fromStdString(shown), QString::fromStdString(name))));
        }
    }

    void figures_data() {
        QTest::addColumn<bool>("tall");
        QTest::addColumn<double>("fontSize");
        for (double fs : {7.0, 8.0}) {
            QTest::newRow(qPrintable(QString("17 x 8 cm, %1 pt").arg(fs))) << false << fs;
            QTest::newRow(qPrintable(QString("8.5 x 12 cm, %1 pt").arg(fs))) << true << fs;
        }
    }
    void figures() {
        QFETCH(bool, tall);
        QFETCH(double, fontSize);
        const Scene scene = figureScene(tall, fontSize);
        const std::vector<Drawn> drawn = drawnTexts(scene);
        QStringList faults = faultsOf(scene, drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // The figures and small graphs as a reviewer sees them, in every export format, with their
    // projects to open in the application.
    void reviewPages() {
        const std::array<std::pair<const char*, Scene (*)()>, 5> pages{
            std::pair{"figure-violin-5x4-12", +[] { return graphScene(PlotKind::violin, 12, false, 5, 4, 12); }},
            std::pair{"figure-cjk-box-5x4-10", +[] { return graphScene(PlotKind::box, 20, true, 5, 4, 10); }},
            std::pair{"figure-column-8x6-12", +[] { return graphScene(PlotKind::column, 20, false, 8, 6, 12); }},
            std::pair{"figure-wide-8", +[] { return figureScene(false, 8); }},
            std::pair{"figure-tall-8", +[] { return figureScene(true, 8); }}};
        for (const auto& [name, make] : pages) {
            const Scene scene = make();
            QVERIFY(writeReviewExports(scene.page, scene.project, name, 200));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(FigureTextTest)

}  // namespace figure_text_test

#include "FigureTextTest.moc"
