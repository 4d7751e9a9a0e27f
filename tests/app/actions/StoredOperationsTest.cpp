// The stored analyses of the worksheet inspector: which records a worksheet lists, their labels in
// English and Chinese, the Auto switch, Recalculate Now (also when the analysis now fails) and the
// end of tracking, down to a project without an "operations" list.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/localization/L10n.hpp"
#include "support/QtTestMain.hpp"

namespace stored_operations_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

// "Book1": A X 1..20, B "Absorbance" a ramp 0, 2, ... with a peak of 100 at row 10, C "\g(a) angle".
struct Scene {
    Worksheet sheet;

    Scene() {
        Values x;
        Values y;
        for (int i = 0; i < 20; ++i) {
            x.emplace_back(i + 1);
            y.emplace_back(i == 10 ? 100.0 : 2.0 * i);
        }
        sheet = sheetOf("Book1", {Column(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(x)),
                                  Column(Uuid::random(), "B", "Absorbance", "", "", ColumnRole::y, Cells(y)),
                                  Column(Uuid::random(), "C", "\\g(a) angle", "", "", ColumnRole::y, Cells(y))});
    }
    Uuid id(char letter) const { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; }
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        return p;
    }
    DataSource entry(char y = 'B') const {
        return DataSource{sheet.id, id(y), id('A'), std::nullopt, std::nullopt, QStringLiteral("Book1"), std::nullopt};
    }
};

AnalysisOperation record(AnalysisOp op, const Uuid& sheet, const Uuid& y, const Uuid& output) {
    return AnalysisOperation(Uuid::random(), op, AnalysisSource(sheet, std::nullopt, y), AnalysisParameters(), output,
                             {}, true);
}

}  // namespace

class StoredOperationsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("StoredOperationsTest"); }
    void init() { fixture.setUpTest(); }
    void cleanup() { runDelayedBlocks(1000); }

    // A smoothing record is listed with its worksheet; a peak search also with its Peaks sheet.
    void listedRecords() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto smooth = f->runAnalysis(AnalysisOp::smooth, scene.entry(), AnalysisParameters(), false, false);
        AnalysisParameters peaks;
        peaks.prominencePercent = 10;
        const auto search = f->runAnalysis(AnalysisOp::findPeaks, scene.entry(), peaks, false, false);
        QVERIFY2(smooth && search, qPrintable(f->lastAnalysisError().value_or(QString())));
        const auto ids = [](const std::vector<AnalysisOperation>& list) {
            std::vector<Uuid> out;
            for (const auto& op : list) out.push_back(op.id);
            return out;
        };
        QCOMPARE(ids(f->operations(scene.sheet.id)), (std::vector<Uuid>{*smooth->operationID, *search->operationID}));
        QCOMPARE(ids(f->operations(search->worksheetID)), std::vector<Uuid>{*search->operationID});
        QVERIFY(f->operations(Uuid::random()).empty());
        EditingFixture empty(scene.project());
        QVERIFY(empty->operations(scene.sheet.id).empty());
    }

    void labels_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("function");
        QTest::addColumn<char>("column");
        QTest::addColumn<int>("gone");  // 0 nothing, 1 the column, 2 the worksheet
        QTest::addColumn<QString>("english");
        QTest::addColumn<QStringList>("translated");  // keys translated in Chinese, in order
        QTest::newRow("Gaussian fit") << int(AnalysisOp::fit) << int(FitModelKind::gaussian) << false << 'B' << 0
                                      << QStringLiteral("Curve Fitting (Gaussian (peak)): Book1 \u25b8 B Absorbance")
                                      << QStringList{"Curve Fitting", "Gaussian (peak)"};
        QTest::newRow("exponential rise")
            << int(AnalysisOp::fit) << int(FitModelKind::expAssociation) << false << 'B' << 0
            << QStringLiteral("Curve Fitting (Exponential Rise (Box\u2013Lucas)): Book1 \u25b8 B Absorbance")
            << QStringList{"Curve Fitting", "Exponential Rise (Box\u2013Lucas)"};
        QTest::newRow("custom fit with function")
            << int(AnalysisOp::customFit) << 0 << true << 'B' << 0
            << QStringLiteral("Nonlinear Curve Fit (Decay): Book1 \u25b8 B Absorbance")
            << QStringList{"Nonlinear Curve Fit"};
        QTest::newRow("custom fit without function")
            << int(AnalysisOp::customFit) << 0 << false << 'B' << 0
            << QStringLiteral("Nonlinear Curve Fit: Book1 \u25b8 B Absorbance") << QStringList{"Nonlinear Curve Fit"};
        QTest::newRow("markup removed") << int(AnalysisOp::baseline) << 0 << false << 'C' << 0
                                        << QStringLiteral("Baseline Correction: Book1 \u25b8 C \u03b1 angle")
                                        << QStringList{"Baseline Correction"};
        QTest::newRow("column gone") << int(AnalysisOp::smooth) << 0 << false << 'B' << 1
                                     << QStringLiteral("Smoothing: Book1 \u25b8 ? ") << QStringList{"Smoothing"};
        QTest::newRow("worksheet gone") << int(AnalysisOp::smooth) << 0 << false << 'B' << 2
                                        << QStringLiteral("Smoothing: ? \u25b8 ? ") << QStringList{"Smoothing"};
    }
    void labels() {
        QFETCH(int, op);
        QFETCH(int, model);
        QFETCH(bool, function);
        QFETCH(char, column);
        QFETCH(int, gone);
        QFETCH(QString, english);
        QFETCH(QStringList, translated);
        Scene scene;
        Project project = scene.project();
        if (gone == 1) project.worksheets[0].columns.erase(project.worksheets[0].columns.begin() + 1);
        if (gone == 2) project.worksheets.clear();
        EditingFixture f(project);
        AnalysisOperation stored =
            record(static_cast<AnalysisOp>(op), scene.sheet.id, scene.id(column), scene.sheet.id);
        stored.params.fitModel = static_cast<FitModelKind>(model);
        if (function) stored.params.customFunction = CustomFitFunction("u", "Decay", "", "a*x", {}, {}, "", false);
        f->setLanguage(AppLanguage::en);
        QCOMPARE(f->operationLabel(stored), english);

        // Chinese: the titles are translated, names stay.
        f->setLanguage(AppLanguage::zh);
        QString chinese = english;
        for (const QString& key : translated) {
            const QString text = L10n::text(key, Lang::chinese);
            QVERIFY2(text != key, qPrintable(key));
            chinese.replace(key, text);
        }
        QCOMPARE(f->operationLabel(stored), chinese);
    }

    // A renamed worksheet: the label follows.
    void labelFollowsARename() {
        Scene scene;
        EditingFixture f(scene.project());
        const AnalysisOperation stored = record(AnalysisOp::smooth, scene.sheet.id, scene.id('B'), scene.sheet.id);
        f->updateProject([](Project& p) { p.worksheets[0].name = "Renamed"; });
        QCOMPARE(f->operationLabel(stored), QStringLiteral("Smoothing: Renamed \u25b8 B Absorbance"));
    }

    void autoSwitch() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(AnalysisOp::smooth, scene.entry(), AnalysisParameters(), false, false);
        QVERIFY(run);
        endTurn();
        f->setIsDirty(false);
        f->setOperationAuto(*run->operationID, false);
        QVERIFY(!f.project().operations->front().isAuto);
        QVERIFY(f->isDirty());
        f->setOperationAuto(*run->operationID, true);
        QVERIFY(f.project().operations->front().isAuto);

        // An unknown id changes nothing, not even the dirty flag.
        endTurn();
        f->setIsDirty(false);
        const std::size_t steps = f.steps();
        f->setOperationAuto(Uuid::random(), false);
        QVERIFY(!f->isDirty());
        endTurn();
        QCOMPARE(f.steps(), steps);
        QVERIFY(f.project().operations->front().isAuto);
    }

    // With Auto off, an edit of the source leaves the result; Recalculate Now brings it up to date.
    void recalculateNow() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(AnalysisOp::normalize, scene.entry(), AnalysisParameters(), false, false);
        QVERIFY(run);
        f->setOperationAuto(*run->operationID, false);
        endTurn();
        const auto resultOf = [&] { return f.project().worksheets[0].column(run->columnIDs[0])->values.vector(); };
        const Values before = resultOf();
        f->updateProject([&](Project& p) { p.worksheets[0].setValue(60, 10, 1); });
        endTurn();
        QCOMPARE(resultOf(), before);
        f->setIsDirty(false);
        const std::size_t steps = f.steps();
        f->recalculateOperation(*run->operationID);
        QVERIFY(f->isDirty());
        // Normalised to the new maximum 60: row 10 is 1, row 5 is 10 / 60.
        QCOMPARE(*resultOf()[10], 1.0);
        QVERIFY(std::abs(*resultOf()[5] - 10.0 / 60) < 1e-12);
        endTurn();
        QCOMPARE(f.steps(), steps + 1);
        runDelayedBlocks(400);
        QVERIFY(!f->message());

        // Unchanged data still write a step and mark the document dirty.
        f->setIsDirty(false);
        f->recalculateOperation(*run->operationID);
        QVERIFY(f->isDirty());
    }

    // When the stored analysis no longer succeeds, the user is told why and the outputs stay.
    void recalculateNowFails() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(AnalysisOp::smooth, scene.entry(), AnalysisParameters(), false, false);
        QVERIFY(run);
        f->setOperationAuto(*run->operationID, false);
        // Leave one value only: too few points to smooth.
        f->updateProject([&](Project& p) {
            Values one(20);
            one[0] = 1.0;
            p.worksheets[0].columns[1].values = Cells(one);
        });
        endTurn();
        f->setIsDirty(false);
        const Project before = f.project();
        const std::size_t steps = f.steps();
        f->recalculateOperation(*run->operationID);
        QVERIFY(f.project().worksheets == before.worksheets);
        QVERIFY(!f->isDirty());
        endTurn();
        QCOMPARE(f.steps(), steps);
        QVERIFY(!f->message());
        runDelayedBlocks(400);
        QCOMPARE(f->message(), std::optional<QString>(QStringLiteral("Not enough data points.")));
    }

    // Removing the only record leaves no list, so the saved file has no "operations" key; removing
    // one of two keeps the other; the results stay.
    void removal() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto first = f->runAnalysis(AnalysisOp::smooth, scene.entry(), AnalysisParameters(), false, false);
        const auto second = f->runAnalysis(AnalysisOp::normalize, scene.entry(), AnalysisParameters(), false, false);
        QVERIFY(first && second);
        endTurn();
        f->setIsDirty(false);
        f->removeOperation(*first->operationID);
        QVERIFY(f->isDirty());
        QCOMPARE(f.project().operations->size(), std::size_t{1});
        QCOMPARE(f.project().operations->front().id, *second->operationID);
        f->removeOperation(*second->operationID);
        QVERIFY(!f.project().operations);
        QCOMPARE(f.project().worksheets[0].columns.size(), std::size_t{5});
        QVERIFY(!f.project().toJSON().contains("operations"));

        // An unknown id still marks the document dirty.
        f->setIsDirty(false);
        f->removeOperation(Uuid::random());
        QVERIFY(f->isDirty());
    }

    // After removal an edit of the source no longer updates the result.
    void removedRecordNoLongerFollows() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(AnalysisOp::normalize, scene.entry(), AnalysisParameters(), false, false);
        QVERIFY(run);
        f->removeOperation(*run->operationID);
        endTurn();
        const Values before = f.project().worksheets[0].column(run->columnIDs[0])->values.vector();
        f->updateProject([&](Project& p) { p.worksheets[0].setValue(60, 10, 1); });
        endTurn();
        QCOMPARE(f.project().worksheets[0].column(run->columnIDs[0])->values.vector(), before);
    }

    // With Auto on, the same edit brings the result up to date by itself.
    void automaticRecordFollows() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(AnalysisOp::normalize, scene.entry(), AnalysisParameters(), false, false);
        QVERIFY(run);
        endTurn();
        f->updateProject([&](Project& p) { p.worksheets[0].setValue(60, 10, 1); });
        endTurn();
        QCOMPARE(*f.project().worksheets[0].column(run->columnIDs[0])->values.vector()[10], 1.0);
    }
};

LUMETRAX_TEST_MAIN(StoredOperationsTest)

}  // namespace stored_operations_test

#include "StoredOperationsTest.moc"
