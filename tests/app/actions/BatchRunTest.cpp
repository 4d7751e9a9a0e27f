// Batch run tests: the configuration's defaults and choices, the run over a folder of small CSV
// files (folders, graphs, exported files, the log line by line, the summary against values worked
// out here), one undo step, cancel after a file, a malformed file skipped, and the event loop
// running during the run.
#include <cmath>
#include <unordered_set>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "ActionsFixture.hpp"

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

const QString tick = QString::fromUtf8("\u2713 ");
const QString cross = QString::fromUtf8("\u2717 ");
const QString arrow = QString::fromUtf8(" \u25b8 ");

// The Gaussian y0 + H·exp(−4 ln2 (x − xc)² / w²) on x = 0, 0.1, … 10.
struct Gauss {
    double y0, xc, w, h;
    double at(double x) const { return y0 + h * std::exp(-4 * std::log(2.0) * (x - xc) * (x - xc) / (w * w)); }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray gaussCSV(const Gauss& g) {
    QByteArray text = "x,signal\n";
    for (int i = 0; i <= 100; ++i) {
        const double x = i * 0.1;
        text += QByteArray::number(x, 'g', 17) + "," + QByteArray::number(g.at(x), 'g', 17) + "\n";
    }
    return text;
}

double trapezoid(const Gauss& g) {
    double sum = 0;
    for (int i = 0; i < 100; ++i) sum += 0.5 * (g.at(i * 0.1) + g.at((i + 1) * 0.1)) * 0.1;
    return sum;
}

const Column* columnNamed(const Worksheet& sheet, const std::string& longName) {
    for (const Column& c : sheet.columns)
        if (c.longName == longName) return &c;
    return nullptr;
}

const Worksheet* summaryOf(const Project& p) {
    for (const Worksheet& w : p.worksheets)
        if (w.name.starts_with("Batch Summary")) return &w;
    return nullptr;
}

std::optional<ProjectFolder> folderNamed(const Project& p, const std::string& name) {
    for (const ProjectFolder& f : p.projectFolders())
        if (f.name == name) return f;
    return std::nullopt;
}

QUrl fileURL(const QTemporaryDir& dir, const QString& name) {
    return QUrl::fromLocalFile(dir.filePath(name));
}

}  // namespace

class BatchRunTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { runDelayedBlocks(10000); }

    void testConfigDefaults() {
        const BatchConfig c;
        QVERIFY(c.files.empty());
        QCOMPARE(c.columns, BatchConfig::ColumnChoice::first);
        QVERIFY(c.columnName.empty());
        QVERIFY(!c.baseline && !c.smooth && !c.normalize && !c.findPeaks && !c.integrate && !c.limitRange);
        QCOMPARE(c.baselineMethod, BaselineMethod::asymmetricLeastSquares);
        QCOMPARE(c.lambdaExponent, 7);
        QCOMPARE(c.window, 11);
        QCOMPARE(c.normalizeMode, NormalizeMode::maximum);
        QCOMPARE(c.prominence, 5.0);
        QVERIFY(c.fit.isNone());
        QCOMPARE(c.rangeMin, 0.0);
        QCOMPARE(c.rangeMax, 0.0);
        QVERIFY(c.plotKind == PlotKind::line);
        QVERIFY(!c.overlay && !c.templateID && !c.exportGraphs && !c.exportFolder);
        QCOMPARE(c.exportFormat, ExportFormat::png);
        QCOMPARE(c.exportDPI, 600.0);
        QVERIFY(c.folderPerFile);
    }

    void testChoices() {
        QCOMPARE(BatchConfig::rawValue(BatchConfig::ColumnChoice::named), std::string_view("named"));
        QVERIFY(BatchConfig::columnChoice("all") == BatchConfig::ColumnChoice::all);
        QVERIFY(!BatchConfig::columnChoice("First"));
        QVERIFY(!BatchConfig::columnChoice(""));
        using F = BatchConfig::FitChoice;
        const F gauss = F::builtIn(FitModelKind::gaussian);
        QVERIFY(gauss == F::builtIn(FitModelKind::gaussian));
        QVERIFY(gauss != F::builtIn(FitModelKind::lorentzian));
        QVERIFY(gauss != F::custom("gaussian"));
        QVERIFY(F::none() != F::custom(""));
        std::unordered_set<F> set{gauss, F::builtIn(FitModelKind::gaussian), F::custom("gaussian"), F::none()};
        QCOMPARE(set.size(), std::size_t(3));
        QCOMPARE(std::hash<F>{}(F::custom("a")), std::hash<F>{}(F::custom("a")));
    }

    void testRun() {
        QTemporaryDir data, out;
        const Gauss g1{0, 5, 2, 10}, g2{0, 4, 1.5, 6};
        writeFile(data.filePath("g1.csv"), gaussCSV(g1));
        writeFile(data.filePath("bad.csv"), "alpha,beta\nfoo,bar\n");
        writeFile(data.filePath("g2.csv"), gaussCSV(g2));
        EditingFixture f(Project{});
        const std::optional<Uuid> activeBefore = f->activeFolderID();

        BatchConfig c;
        c.files = {fileURL(data, "g1.csv"), fileURL(data, "bad.csv"), fileURL(data, "g2.csv")};
        c.integrate = true;
        c.findPeaks = true;
        c.fit = BatchConfig::FitChoice::builtIn(FitModelKind::gaussian);
        c.exportGraphs = true;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        c.exportDPI = 72;
        const QString log = f->runBatch(c);
        const QStringList lines = log.split('\n');

        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "\u2192 g1_B.png");
        QVERIFY(lines[1].startsWith(tick + "g1" + arrow + "B  R\u00b2 = 1.00000"));
        QCOMPARE(lines[2], cross + "bad: No numeric data could be read from: bad.csv");
        QCOMPARE(lines[3], "\u2192 g2_B.png");
        QVERIFY(lines[4].startsWith(tick + "g2" + arrow + "B  R\u00b2 = 1.00000"));
        QVERIFY(QFile::exists(out.filePath("g1_B.png")) && QFile::exists(out.filePath("g2_B.png")));

        const Project& p = f.project();
        std::optional<ProjectFolder> batch;
        for (const ProjectFolder& folder : p.projectFolders())
            if (folder.name.starts_with("Batch ") && !folder.parentID) batch = folder;
        QVERIFY(batch);
        QCOMPARE(QString::fromStdString(batch->name).size(), QString("Batch 2026-01-01 00.00").size());
        const std::optional<ProjectFolder> perFile = folderNamed(p, "g1");
        QVERIFY(perFile && perFile->parentID == batch->id);
        bool graphFound = false;
        for (const Graph& graph : p.graphs)
            if (graph.name == "g1_1") graphFound = graph.folderID == perFile->id;
        QVERIFY(graphFound);
        QVERIFY(f->activeFolderID() == activeBefore);
        QVERIFY(f->isDirty());

        const Worksheet* sum = summaryOf(p);
        QVERIFY(sum);
        QCOMPARE(sum->name, std::string("Batch Summary1"));
        QVERIFY(sum->folderID == batch->id);
        QCOMPARE(QString::fromStdString(sum->notes), log);
        QCOMPARE(sum->columns[0].longName, std::string("File"));
        QCOMPARE(sum->columns[0].text(1).value_or(""), std::string("g2"));
        QCOMPARE(sum->columns[1].text(0).value_or(""), std::string("signal"));
        const Column* xc = columnNamed(*sum, "xc");
        QVERIFY(xc);
        QVERIFY(std::abs(*xc->values[0] - 5) < 1e-6 && std::abs(*xc->values[1] - 4) < 1e-6);
        QVERIFY(columnNamed(*sum, "xc error"));
        const Column* area = columnNamed(*sum, "Area");
        QVERIFY(area);
        QVERIFY2(std::abs(*area->values[0] - trapezoid(g1)) < 1e-6 * trapezoid(g1), QByteArray::number(*area->values[0], 'g', 17) + " vs " + QByteArray::number(trapezoid(g1), 'g', 17));
        QVERIFY(std::abs(*area->values[1] - trapezoid(g2)) < 1e-6 * trapezoid(g2));
        const Column* peaks = columnNamed(*sum, "Number of peaks");
        const Column* strongest = columnNamed(*sum, "Strongest peak at");
        QVERIFY(peaks && strongest);
        QCOMPARE(*peaks->values[0], 1.0);
        QVERIFY(std::abs(*strongest->values[0] - 5) < 1e-9);
        QVERIFY(std::abs(*strongest->values[1] - 4) < 1e-9);
        const Column* r2 = columnNamed(*sum, "R\u00b2");
        QVERIFY(r2 && std::abs(*r2->values[0] - 1) < 1e-9);
        QVERIFY(f->selection() == SidebarItem{sidebar::Worksheet{sum->id}});

        // One undo step, across the yields, takes back all of it.
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        QVERIFY(f.project().projectFolders().empty());
        QVERIFY(f.project().graphs.empty());
        QVERIFY(!summaryOf(f.project()));
    }

    void testCancelAfterSecondFile() {
        QTemporaryDir data;
        QList<QUrl> urls;
        std::vector<QUrl> files;
        for (int i = 1; i <= 4; ++i) {
            const QString name = QString("f%1.csv").arg(i);
            writeFile(data.filePath(name), gaussCSV(Gauss{0, 5, 2, double(i)}));
            files.push_back(fileURL(data, name));
        }
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = files;
        c.integrate = true;
        bool cancel = false;
        bool timerFired = false;
        bool firedDuringRun = false;
        QTimer::singleShot(0, f.state.state.get(), [&] { timerFired = true; });
        std::vector<int> seen;
        const QString log = f->runBatch(
            c,
            [&](int index, int count, const QString& name) {
                QCOMPARE(count, 4);
                QCOMPARE(name, QString("f%1.csv").arg(index + 1));
                seen.push_back(index);
                if (index > 0 && timerFired) firedDuringRun = true;
                if (index == 2) cancel = true;
            },
            [&] { return cancel; });
        QVERIFY(firedDuringRun);
        QCOMPARE(seen, (std::vector<int>{0, 1, 2}));
        const QStringList lines = log.split('\n');
        QCOMPARE(lines, (QStringList{tick + "f1" + arrow + "B", tick + "f2" + arrow + "B",
                                     cross + "The batch run was cancelled."}));
        const Worksheet* sum = summaryOf(f.project());
        QVERIFY(sum);
        QCOMPARE(sum->columns[0].texts->size(), std::size_t(2));
        QVERIFY(!folderNamed(f.project(), "f3"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void testExportNamesDoNotCollide() {
        QTemporaryDir a, b, out;
        writeFile(a.filePath("same.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        writeFile(b.filePath("same.csv"), gaussCSV(Gauss{0, 5, 2, 2}));
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = {fileURL(a, "same.csv"), fileURL(b, "same.csv")};
        c.exportGraphs = true;
        c.exportFormat = ExportFormat::pdf;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        const QStringList lines = f->runBatch(c).split('\n');
        QCOMPARE(lines[0], "\u2192 same_B.pdf");
        QCOMPARE(lines[2], "\u2192 same_B_2.pdf");
        QVERIFY(QFile::exists(out.filePath("same_B.pdf")) && QFile::exists(out.filePath("same_B_2.pdf")));
        // Both files share one per-file folder, found by name.
        int sameFolders = 0;
        for (const ProjectFolder& folder : f.project().projectFolders()) sameFolders += folder.name == "same";
        QCOMPARE(sameFolders, 1);
    }

    void testNoFiles() {
        EditingFixture f(Project{});
        QCOMPARE(f->runBatch(BatchConfig{}), QString());
        QCOMPARE(f.project().projectFolders().size(), std::size_t(1));
        QVERIFY(!summaryOf(f.project()));
        QVERIFY(f->isDirty());
    }

    void testStaleGraphIsNotTaken() {
        QTemporaryDir data;
        writeFile(data.filePath("s.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        Project project;
        Graph old = Graph::placeholder();  // a copy
        old.id = Uuid::random();
        old.name = "Mine";
        project.graphs.push_back(old);
        EditingFixture f(std::move(project));
        f->setLastGraphID(old.id);
        BatchConfig c;
        c.files = {fileURL(data, "s.csv")};
        c.plotKind = PlotKind::bubble;  // makes no graph from one column
        f->runBatch(c);
        QCOMPARE(f.project().graphs.size(), std::size_t(1));
        QCOMPARE(f.project().graphs.front().name, std::string("Mine"));
    }
};

QTEST_MAIN(BatchRunTest)
#include "BatchRunTest.moc"
