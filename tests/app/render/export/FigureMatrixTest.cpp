// Pages of papers' figures made from seeds (FigureCases: every page kind, alone or as a panel of
// 2 × 2 and 3 × 2 figures, 5 × 4 to 17 × 8 cm, 7 to 12 pt, one to twelve series of long Latin,
// Chinese and Japanese names or names sharing a long beginning, none, one or two insets of any
// kind), exported to SVG and read back (FigureReading), each held to what a reader asks of its
// texts (FigureChecks). A fixed sample of seeds runs here; bench/FigureMatrixBench runs the whole
// matrix. A failure names its case by seed: LUMETRAX_FIGURE_SEEDS="12,345" runs those seeds
// alone, and LUMETRAX_FIGURE_KEEP=1 writes their pages (PNG, PDF, SVG and project) for review.
#include <QtTest>

#include <cstdlib>
#include <map>
#include <string>

#include "app/render/export/FigureCases.hpp"
#include "app/render/export/FigureChecks.hpp"
#include "app/render/export/FigureReading.hpp"
#include "app/render/graph/ReviewExports.hpp"
#include "support/QtTestMain.hpp"

namespace figure_matrix_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using namespace lumetrax::testing::figures;

namespace {

// The fixed sample: a page of every kind alone and in a figure, with insets, among them.
const std::vector<std::uint64_t> sample{0, 1, 2};

// Seeds of the sample whose pages are known to be at fault today, with what is wrong with them,
// until the placement of texts is mended; each is a failure expected by name.
const std::map<std::uint64_t, const char*> knownFaults{};

}  // namespace

class FigureMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!TextService::written().hasFamily("Helvetica")) QSKIP("no Helvetica or its metric twin");
    }

    void pagesReadWhole_data() {
        QTest::addColumn<quint64>("seed");
        std::vector<std::uint64_t> seeds = sample;
        const QString chosen = qEnvironmentVariable("LUMETRAX_FIGURE_SEEDS");
        if (!chosen.isEmpty()) {
            seeds.clear();
            for (const QString& s : chosen.split(',', Qt::SkipEmptyParts)) seeds.push_back(s.trimmed().toULongLong());
        }
        for (std::uint64_t seed : seeds)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << static_cast<quint64>(seed);
    }
    void pagesReadWhole() {
        QFETCH(quint64, seed);
        const Case c = caseOf(seed);
        const Scene scene = sceneOf(c);
        const FigureRead read = readFigure(c, scene);
        QVERIFY2(read.texts.size() > 3, "the page's texts were not read back");
        if (qEnvironmentVariableIsSet("LUMETRAX_FIGURE_KEEP"))
        {
            QVERIFY(writeReviewExports(scene.page, scene.project, QString("figure-seed-%1").arg(seed), 200));
            for (const Area& a : read.areas)
                qInfo("frame %d of graph %d, inset %d: %s", static_cast<int>(a.kind), a.graph, a.inset,
                      qPrintable(text(a.rect) + (a.chart ? ", chart " + text(*a.chart) : QString())));
        }
        QStringList lines;
        for (const Fault& f : faultsOf(c, scene, read)) lines << f.check + " (" + f.kind + "): " + f.detail;
        // The case and every fault on a line of its own: a failure's message holds only the first few.
        if (!lines.isEmpty()) qInfo("%s", qPrintable(describe(c)));
        for (const QString& line : lines) qInfo("%s", qPrintable(line));
        if (const auto known = knownFaults.find(seed); known != knownFaults.end() && !lines.isEmpty())
            QEXPECT_FAIL("", qPrintable(QString("seed %1: %2").arg(seed).arg(known->second)), Continue);
        QVERIFY2(lines.isEmpty(), qPrintable(describe(c) + "\n" + lines.join("\n")));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(FigureMatrixTest)

}  // namespace figure_matrix_test

#include "FigureMatrixTest.moc"
