// Display titles of the analyses and plot kinds in the three languages, and which kinds a plot
// may switch to.
#include <QtTest>

#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace titles_test {

using namespace lumetrax;

}  // namespace titles_test
// Checks the title keys that Titles gives to analyses, plot kinds and fit models, and its rule for
// which plot kinds can replace each other. The expected titles stand in data rows: the English one
// is compared with Titles::titleKey, the others with what L10n::text returns for that key. The
// rule is compared with groupNumber, a second copy of the grouping kept in these tests, and then
// with pairs and lists written out by hand. The macro stands outside the namespace because it
// specializes a Qt template, and before the tests because their data columns need the type.
Q_DECLARE_METATYPE(lumetrax::FitModelKind)
namespace titles_test {

namespace {

// The group of each kind, written out independently of the code: 0 for none.
int groupNumber(PlotKind kind) {
    // Eight kinds fall in group 1, two in group 2 and four in group 3. The numbers only have to
    // differ from each other and from 0.
    switch (kind) {
        case PlotKind::line:
        case PlotKind::scatter:
        case PlotKind::lineSymbol:
        case PlotKind::column:
        case PlotKind::stackedColumn:
        case PlotKind::area:
        case PlotKind::stick:
        case PlotKind::step:
            return 1;
        case PlotKind::box:
        case PlotKind::violin:
            return 2;
        case PlotKind::heatmap:
        case PlotKind::surface3D:
        case PlotKind::waterfall3D:
        case PlotKind::bar3D:
            return 3;
        // Pie, polar, ternary, scatter3D, bubble and radar end here. A new kind does too, without
        // a compiler warning, so one that joins a group must be added above by hand.
        default:
            return 0;
    }
}

}  // namespace

class TitlesTest : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void analysisTitles_data() {
        QTest::addColumn<AnalysisOp>("op");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("smooth") << AnalysisOp::smooth << "Smoothing" << "平滑" << "スムージング";
        QTest::newRow("normalize") << AnalysisOp::normalize << "Normalize" << "归一化" << "正規化";
        QTest::newRow("derivative") << AnalysisOp::derivative << "Derivative" << "微分" << "微分";
        QTest::newRow("integrate") << AnalysisOp::integrate << "Integrate" << "积分" << "積分";
        QTest::newRow("baseline") << AnalysisOp::baseline << "Baseline Correction" << "基线校正" << "ベースライン補正";
        QTest::newRow("findPeaks") << AnalysisOp::findPeaks << "Find Peaks" << "找峰" << "ピーク検出";
        QTest::newRow("multiPeakFit") << AnalysisOp::multiPeakFit << "Multi-Peak Fit" << "多峰拟合" << "マルチピークフィット";
        QTest::newRow("fit") << AnalysisOp::fit << "Curve Fitting" << "曲线拟合" << "カーブフィット";
        QTest::newRow("customFit") << AnalysisOp::customFit << "Nonlinear Curve Fit" << "非线性曲线拟合" << "非線形曲線フィット";
        QTest::newRow("fft") << AnalysisOp::fft << "FFT (Frequency Spectrum)" << "FFT（频谱）" << "FFT（周波数スペクトル）";
        QTest::newRow("fftFilter") << AnalysisOp::fftFilter << "FFT Filter" << "FFT 滤波" << "FFT フィルタ";
        QTest::newRow("interpolate") << AnalysisOp::interpolate << "Interpolate / Resample" << "插值 / 重采样" << "補間 / リサンプリング";
    }
    // clang-format on
    void analysisTitles() {
        QFETCH(AnalysisOp, op);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QFETCH(QString, japanese);
        const QString key = Titles::titleKey(op);
        // The English title is also the look-up key. If it is reworded in Titles but not in the
        // string tables, the two look-ups below return English and fail.
        QCOMPARE(key, english);
        QCOMPARE(L10n::text(key, Lang::chinese), chinese);
        QCOMPARE(L10n::text(key, Lang::japanese), japanese);
    }

    void everyAnalysisHasItsOwnTitle() {
        QSet<QString> titles;
        // The set drops repeated titles, so twelve entries mean twelve different ones. A new
        // analysis changes this number and also needs its own row in analysisTitles_data, which
        // does not follow allCases.
        for (AnalysisOp op : allCases<AnalysisOp>()) titles.insert(Titles::titleKey(op));
        QCOMPARE(titles.size(), 12);
    }

    // clang-format off
    void plotKindTitles_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("line") << PlotKind::line << "Line" << "折线图" << "折れ線";
        QTest::newRow("scatter") << PlotKind::scatter << "Scatter" << "散点图" << "散布図";
        QTest::newRow("lineSymbol") << PlotKind::lineSymbol << "Line + Symbol" << "点线图" << "折れ線＋シンボル";
        QTest::newRow("column") << PlotKind::column << "Column" << "柱状图" << "縦棒";
        QTest::newRow("stackedColumn") << PlotKind::stackedColumn << "Stacked Column" << "堆积柱状图" << "積み上げ棒グラフ";
        QTest::newRow("area") << PlotKind::area << "Area" << "面积图" << "面グラフ";
        QTest::newRow("stick") << PlotKind::stick << "Stick (drop lines)" << "棒状图（垂线）" << "スティック（垂線）";
        QTest::newRow("step") << PlotKind::step << "Energy Levels (step)" << "能级 / 自由能台阶图" << "エネルギー準位（ステップ）図";
        QTest::newRow("heatmap") << PlotKind::heatmap << "Heatmap / Contour" << "热图 / 等高线图" << "ヒートマップ / 等高線図";
        QTest::newRow("box") << PlotKind::box << "Box Plot" << "箱线图" << "箱ひげ図";
        QTest::newRow("pie") << PlotKind::pie << "Pie / Doughnut" << "饼图 / 环形图" << "円グラフ / ドーナツグラフ";
        QTest::newRow("polar") << PlotKind::polar << "Polar" << "极坐标图" << "極座標図";
        QTest::newRow("ternary") << PlotKind::ternary << "Ternary" << "三元相图" << "三角図";
        // The Japanese title has a space between D and the kana, as the table convention demands;
        // the Chinese one avoids the question by writing 三维.
        QTest::newRow("surface3D") << PlotKind::surface3D << "3D Surface" << "三维曲面" << "3D サーフェス";
        QTest::newRow("scatter3D") << PlotKind::scatter3D << "3D Scatter" << "三维散点" << "3D 散布図";
        QTest::newRow("waterfall3D") << PlotKind::waterfall3D << "3D Waterfall" << "三维瀑布图" << "3D ウォーターフォール";
        QTest::newRow("bubble") << PlotKind::bubble << "Bubble" << "气泡图" << "バブルチャート";
        QTest::newRow("violin") << PlotKind::violin << "Violin Plot" << "小提琴图" << "バイオリンプロット";
        QTest::newRow("radar") << PlotKind::radar << "Radar (Spider)" << "雷达图（蛛网图）" << "レーダーチャート";
        QTest::newRow("bar3D") << PlotKind::bar3D << "3D Bars" << "三维柱状图" << "3D 棒グラフ";
    }
    // clang-format on
    void plotKindTitles() {
        QFETCH(PlotKind, kind);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QFETCH(QString, japanese);
        const QString key = Titles::titleKey(kind);
        QCOMPARE(key, english);
        // Asking for English must give the key back unchanged, so the title can go through the
        // same look-up in each language.
        QCOMPARE(L10n::text(key, Lang::english), english);
        QCOMPARE(L10n::text(key, Lang::chinese), chinese);
        QCOMPARE(L10n::text(key, Lang::japanese), japanese);
    }

    void everyKindHasItsOwnTitle() {
        QSet<QString> titles;
        // Goes through the enum and not the rows above, so two kinds sharing a title are found
        // even if one of them has no row.
        for (PlotKind kind : allCases<PlotKind>()) titles.insert(Titles::titleKey(kind));
        QCOMPARE(titles.size(), 20);
    }

    // clang-format off
    void fitModelTitles_data() {
        // There is no Japanese column here: for fit models this test compares the English key and
        // the Chinese text only.
        QTest::addColumn<FitModelKind>("model");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("linear") << FitModelKind::linear << "Linear" << "线性";
        QTest::newRow("polynomial") << FitModelKind::polynomial << "Polynomial" << "多项式";
        QTest::newRow("exponentialDecay") << FitModelKind::exponentialDecay << "Exponential Decay" << "指数衰减";
        QTest::newRow("expAssociation") << FitModelKind::expAssociation << "Exponential Rise (Box–Lucas)" << "指数增长 (Box–Lucas)";
        QTest::newRow("gaussian") << FitModelKind::gaussian << "Gaussian (peak)" << "高斯（峰）";
        QTest::newRow("lorentzian") << FitModelKind::lorentzian << "Lorentzian (peak)" << "洛伦兹（峰）";
    }
    // clang-format on
    void fitModelTitles() {
        QFETCH(FitModelKind, model);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(Titles::titleKey(model), english);
        QCOMPARE(L10n::text(Titles::titleKey(model), Lang::chinese), chinese);
    }

    // All 400 pairs against the groups written out above.
    void compatibilityMatrix() {
        // The inner loop starts from the first kind again and does not skip pairs already seen, so
        // both directions and each kind with itself are covered.
        for (PlotKind a : allCases<PlotKind>()) {
            for (PlotKind b : allCases<PlotKind>()) {
                // Equality comes first because a kind without a group still goes with itself. The
                // test for 0 keeps two such kinds apart: pie and polar both give 0, yet are not
                // compatible. Line and step both give 1 and are; line gives 1 and heatmap 3, so
                // they are not.
                const bool expected = a == b || (groupNumber(a) != 0 && groupNumber(a) == groupNumber(b));
                QVERIFY2(Titles::isCompatible(a, b) == expected,
                         qPrintable(Titles::titleKey(a) + " / " + Titles::titleKey(b)));
            }
        }
    }

    // clang-format off
    void namedPairs_data() {
        // These expectations do not use groupNumber, so a mistake made both there and in Titles
        // can still show up here.
        QTest::addColumn<PlotKind>("a");
        QTest::addColumn<PlotKind>("b");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("line, step") << PlotKind::line << PlotKind::step << true;
        QTest::newRow("column, area") << PlotKind::column << PlotKind::area << true;
        QTest::newRow("scatter, stackedColumn") << PlotKind::scatter << PlotKind::stackedColumn << true;
        QTest::newRow("box, violin") << PlotKind::box << PlotKind::violin << true;
        QTest::newRow("violin, box") << PlotKind::violin << PlotKind::box << true;
        QTest::newRow("heatmap, surface3D") << PlotKind::heatmap << PlotKind::surface3D << true;
        QTest::newRow("waterfall3D, bar3D") << PlotKind::waterfall3D << PlotKind::bar3D << true;
        // Similar names do not make a pair: scatter3D belongs to no group, so it goes neither with
        // scatter nor with surface3D.
        QTest::newRow("scatter, scatter3D") << PlotKind::scatter << PlotKind::scatter3D << false;
        QTest::newRow("scatter3D, surface3D") << PlotKind::scatter3D << PlotKind::surface3D << false;
        // The only row with equal kinds, for one that has no group.
        QTest::newRow("pie, pie") << PlotKind::pie << PlotKind::pie << true;
        QTest::newRow("pie, polar") << PlotKind::pie << PlotKind::polar << false;
        QTest::newRow("bubble, scatter") << PlotKind::bubble << PlotKind::scatter << false;
        QTest::newRow("heatmap, line") << PlotKind::heatmap << PlotKind::line << false;
        QTest::newRow("box, column") << PlotKind::box << PlotKind::column << false;
    }
    // clang-format on
    void namedPairs() {
        QFETCH(PlotKind, a);
        QFETCH(PlotKind, b);
        QFETCH(bool, compatible);
        QCOMPARE(Titles::isCompatible(a, b), compatible);
        // Asked the other way round as well, since switching from a to b must not be a one-way
        // step.
        QCOMPARE(Titles::isCompatible(b, a), compatible);
    }

    void pickerLists() {
        // A kind without a group is offered itself alone, so its list is short but not empty.
        QCOMPARE(Titles::compatibleKinds(PlotKind::radar), std::vector<PlotKind>{PlotKind::radar});
        QCOMPARE(Titles::compatibleKinds(PlotKind::scatter3D), std::vector<PlotKind>{PlotKind::scatter3D});
        const std::vector<PlotKind> group1{PlotKind::line,   PlotKind::scatter,       PlotKind::lineSymbol,
                                           PlotKind::column, PlotKind::stackedColumn, PlotKind::area,
                                           PlotKind::stick,  PlotKind::step};
        // Comparing vectors checks the order too. The kind asked about keeps its usual place in
        // the list and is neither left out nor moved to the front.
        QCOMPARE(Titles::compatibleKinds(PlotKind::area), group1);
        // In case order, not in the order the group is written.
        const std::vector<PlotKind> grids{PlotKind::heatmap, PlotKind::surface3D, PlotKind::waterfall3D,
                                          PlotKind::bar3D};
        // bar3D asks and still comes last, after the three other members of its group.
        QCOMPARE(Titles::compatibleKinds(PlotKind::bar3D), grids);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TitlesTest)

}  // namespace titles_test

#include "TitlesTest.moc"
