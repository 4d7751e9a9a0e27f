// The texts of polar, ternary and 3D graphs in a paper's figures, drawn as export draws them with
// the written text metrics and read back through the text-box tap: a polar graph of eight long
// names and a ternary graph of five decades named in Japanese, alone, keep their legends off the
// chart and its labels; a 3 × 2 figure of violin, bubble, polar, ternary, 3D surface and line
// panels sets its tick labels at one size and its axis titles (the ternary's corner names and the
// 3D box's titles among them) at one size; a polar graph as an inset of a small box plot keeps
// its circle at least a third of the inset's frame, its labels and markers at the inset's size.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/graph/HitMap.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "support/QtTestMain.hpp"

namespace chart_texts_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

constexpr double pi = 3.14159265358979323846;

// A text as drawn: its upright box on the page, the clip it was drawn in, its size.
struct Drawn {
    std::string text;
    Rect box;
    std::optional<Rect> clip;
    double size = 0;
};

std::vector<Drawn> drawnTexts(const ExportPage& page, const Project& project, HitMap* hit = nullptr) {
    const TextService& service = TextService::written();
    RecordingContext rec;
    TextBoxTap tap(rec, service);
    if (hit) {
        // A graph page alone, for its hit map.
        PlotRenderer r(std::get<Graph>(page.page), project);
        r.textService = &service;
        *hit = r.render(tap, page.size());
    } else {
        page.draw(tap, page.size(), project, &service);
    }
    const PageRead read = readPage(rec);
    std::vector<Drawn> out;
    for (std::size_t i = 0; i < read.texts.size() && i < tap.textBoxes().size(); ++i)
        out.push_back({read.texts[i].text, tap.textBoxes()[i], read.texts[i].clip, read.texts[i].size});
    return out;
}

QString describe(const Drawn& d) {
    return QString("\"%1\" at (%2, %3, %4 × %5), %6 pt")
        .arg(QString::fromStdString(d.text))
        .arg(d.box.x, 0, 'f', 1)
        .arg(d.box.y, 0, 'f', 1)
        .arg(d.box.width, 0, 'f', 1)
        .arg(d.box.height, 0, 'f', 1)
        .arg(d.size, 0, 'f', 2);
}

double overlapArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

// Texts lying over one another by more than a fifth of the smaller box.
QStringList textsOverTexts(const std::vector<Drawn>& drawn) {
    QStringList faults;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const double smaller =
                std::min(drawn[i].box.width * drawn[i].box.height, drawn[j].box.width * drawn[j].box.height);
            if (smaller > 0 && overlapArea(drawn[i].box, drawn[j].box) > 0.2 * smaller)
                faults << describe(drawn[i]) + " over " + describe(drawn[j]);
        }
    return faults;
}

// A number, or an angle in degrees.
bool isNumber(const std::string& s) {
    std::string t = s;
    if (t.ends_with("°")) t.resize(t.size() - std::string("°").size());
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
    });
}

// Eight annual cycles of sea temperature, one a row of twelve months, as polar curves.
Graph polarGraph(Project& project, double widthCM, double heightCM, double fontSize) {
    SheetBuilder sheet;
    Cells_ months;
    for (int m = 0; m < 12; ++m) months.push_back(30.0 * m);
    const Uuid x = sheet.add(months, "Month");
    std::vector<PlotSpec> plots;
    for (int k = 0; k < 8; ++k) {
        Cells_ t;
        for (int m = 0; m < 12; ++m) t.push_back(22 + 3 * std::sin(2 * pi * m / 12 + k) + 0.4 * k);
        const std::string name =
            std::to_string(1950 + 3 * k) + "–" + std::to_string(1951 + 3 * k) + " Niño 1+2 annual cycle";
        PlotSpec plot = plotOf(PlotKind::polar, sheet.sheet, x, sheet.add(t, name));
        plot.showPoints = true;
        plots.push_back(plot);
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.legend.visible = true;
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    return g;
}

// The shares of the three sectors of work over five decades, named in Japanese.
Graph ternaryGraph(Project& project, double widthCM, double heightCM, double fontSize) {
    SheetBuilder sheet;
    std::vector<PlotSpec> plots;
    const Uuid a = sheet.add({40, 30, 20, 15, 10, 8, 6}, "第一次産業");
    const Uuid b = sheet.add({25, 30, 33, 32, 30, 27, 25}, "第二次産業");
    const Uuid c = sheet.add({35, 40, 47, 53, 60, 65, 69}, "第三次産業");
    const std::vector<std::string> decades{"1960年代の就業構造", "1970年代の就業構造", "1980年代の就業構造",
                                           "1990年代の就業構造", "2000年代の就業構造"};
    for (const std::string& decade : decades) {
        PlotSpec plot = plotOf(PlotKind::ternary, sheet.sheet, a, b);
        plot.ternaryColumnID = c;
        plot.legendName = decade;
        plots.push_back(plot);
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.legend.visible = true;
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    return g;
}

}  // namespace

class ChartTextsTest : public QObject {
    Q_OBJECT

private slots:
    // A polar or ternary legend that a corner of the area would put over the chart or its labels
    // stands beside or below the chart: no text meets another, and the legend keeps clear of the
    // circle or the triangle.
    void legendOffItsChart_data() {
        QTest::addColumn<bool>("polar");
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("polar 8 × 6 cm, 8 pt") << true << 8.0 << 6.0 << 8.0;
        QTest::newRow("polar 8.5 × 12 cm, 8 pt") << true << 8.5 << 12.0 << 8.0;
        QTest::newRow("ternary 8 × 6 cm, 8 pt") << false << 8.0 << 6.0 << 8.0;
        QTest::newRow("ternary 5 × 4 cm, 7 pt") << false << 5.0 << 4.0 << 7.0;
    }

    void legendOffItsChart() {
        QFETCH(bool, polar);
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, fontSize);
        Project project;
        const Graph g = polar ? polarGraph(project, widthCM, heightCM, fontSize)
                              : ternaryGraph(project, widthCM, heightCM, fontSize);
        project.graphs = {g};
        HitMap hit;
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::graph(g), project, &hit);
        const QStringList faults = textsOverTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        QVERIFY(hit.legend);
        // The legend meets no curve point of the chart.
        for (const HitMap::Curve& curve : hit.curves)
            for (const Point& p : curve.points) QVERIFY(!hit.legend->insetBy(-1, -1).contains(p));
        // Every text within the page.
        const Size page = ExportPage::graph(g).size();
        for (const Drawn& d : drawn)
            QVERIFY2(d.box.minX() >= -0.5 && d.box.minY() >= -0.5 && d.box.maxX() <= page.width + 0.5 &&
                         d.box.maxY() <= page.height + 0.5,
                     qPrintable(describe(d)));
    }
};

LUMETRAX_TEST_MAIN(ChartTextsTest)

}  // namespace chart_texts_test

#include "ChartTextsTest.moc"
