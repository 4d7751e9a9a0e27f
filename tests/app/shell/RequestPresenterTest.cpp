// The presenter of request dialogs: each of the eighteen requests opens its registered dialog,
// window-modal and made anew each time; any way of closing resets the request.
#include <QDialog>
#include <QPushButton>
#include <QtTest>

#include "app/shell/RequestPresenter.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "support/QtTestMain.hpp"

namespace request_presenter_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace request_presenter_test
// The macro specialises a Qt template and has to stand at global scope, which is why the test
// namespace is closed before it and reopened after it. It lets SheetKind travel in the QTest data
// table of eachRequestOpensItsDialogAndClosingResetsIt.
Q_DECLARE_METATYPE(lumetrax::SheetKind)
namespace request_presenter_test {

namespace {

// Sets the request of a kind as the commands do.
void makeRequest(AppState& state, SheetKind kind) {
    // There is no default branch. A kind without a case would set no request, and the test would
    // then fail at its check that a dialog is open. Requests that are flags are set to true, the
    // others get a value; plotSetup draws a random id, so two calls give two different requests.
    switch (kind) {
    case SheetKind::plotSetup: state.setPlotRequest(PlotRequest{Uuid::random(), PlotKind::scatter, false}); break;
    case SheetKind::analysis: state.setAnalysisRequest(AnalysisOp::smooth); break;
    case SheetKind::fitReport: state.setFitReport(FitReport{}); break;
    case SheetKind::histogram: state.setShowHistogram(true); break;
    case SheetKind::setColumnValues: state.setShowSetColumnValues(true); break;
    case SheetKind::exportGraph: state.setShowExport(true); break;
    case SheetKind::nonlinearFit: state.setShowNonlinearFit(true); break;
    case SheetKind::templateManager: state.setShowTemplateManager(true); break;
    case SheetKind::saveTemplate: state.setSaveTemplateRequest(true); break;
    case SheetKind::batch: state.setShowBatch(true); break;
    case SheetKind::stats: state.setStatsRequest(StatsKind::anova); break;
    case SheetKind::report: state.setReport(ReportItem{}); break;
    case SheetKind::globalFit: state.setShowGlobalFit(true); break;
    case SheetKind::compareModels: state.setShowCompareModels(true); break;
    case SheetKind::surfaceFit: state.setShowSurfaceFit(true); break;
    case SheetKind::sortFilter: state.setShowSortFilter(true); break;
    case SheetKind::matrix: state.setShowMatrix(true); break;
    case SheetKind::stacked: state.setShowStacked(true); break;
    }
}

}  // namespace

// Each test runs a RequestPresenter over a fresh AppState and a shown window, changes the state,
// and reads the effect from currentDialog(), currentKind() and the list of dialogs made. The
// presenters are locals of the test functions, so they are gone before cleanup() destroys the
// window and state they were given.
class RequestPresenterTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    // Every dialog made, with the request identity its factory saw.
    std::vector<std::pair<SheetKind, QString>> made;

    // The factories capture this and append to made, so the size of made counts factory calls. The
    // identity is read while the factory runs, and "none" would record a call made with no request
    // set.
    SheetRegistry testRegistry() {
        SheetRegistry registry;
        for (SheetKind kind : SheetRegistry::allKinds()) {
            registry.add(kind, [this, kind](AppState& s, QWidget* parent) -> QDialog* {
                made.emplace_back(kind, RequestPresenter::requestIdentity(s, kind).value_or("none"));
                auto* dialog = new QDialog(parent);
                auto* ok = new QPushButton("OK", dialog);
                // The name is what findChild() uses to reach the button when a test closes the
                // dialog by accepting it.
                ok->setObjectName("ok");
                connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
                return dialog;
            });
        }
        return registry;
    }

private slots:
    void initTestCase() { fixture.setUpProgram("RequestPresenterTest"); }

    void init() {
        fixture.setUpTest();
        // QtTest runs all test functions on one object, so entries left by the test before would
        // spoil the counts.
        made.clear();
        state = std::make_unique<AppState>();
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        window->show();
        // The dialogs are children of this window, and tests wait for them to become visible, so
        // the window has to be on screen first. If this check fails, QtTest does not run the test
        // function.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        // The window goes first because it deletes any dialogs it still owns, and the state they
        // were made for should exist until then.
        window.reset();
        state.reset();
    }

    void eachRequestOpensItsDialogAndClosingResetsIt_data() {
        QTest::addColumn<SheetKind>("kind");
        QTest::addColumn<QString>("closing");
        // These labels are matched to allKinds() by position only. The list must follow that order
        // and be at least as long, since i indexes it without a bound check.
        const char* names[] = {"plotSetup", "analysis",   "fitReport", "histogram",   "setColumnValues", "export",
                               "nonlinearFit", "templateManager", "saveTemplate", "batch", "stats", "report",
                               "globalFit", "compareModels", "surfaceFit", "sortFilter", "matrix", "stacked"};
        std::size_t i = 0;
        for (SheetKind kind : SheetRegistry::allKinds()) {
            QTest::addRow("%s reject", names[i]) << kind << "reject";
            QTest::addRow("%s accept", names[i]) << kind << "accept";
            QTest::addRow("%s close", names[i]) << kind << "close";
            ++i;
        }
    }
    void eachRequestOpensItsDialogAndClosingResetsIt() {
        QFETCH(SheetKind, kind);
        QFETCH(QString, closing);
        RequestPresenter presenter(*state, testRegistry(), window.get());
        makeRequest(*state, kind);
        // The dialog is expected as soon as the request is set, with no turn of the event loop.
        // Only its appearance on screen is waited for below.
        QDialog* dialog = presenter.currentDialog();
        QVERIFY(dialog);
        QCOMPARE(presenter.currentKind(), std::optional<SheetKind>(kind));
        QCOMPARE(dialog->parentWidget(), window.get());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(made.size(), std::size_t(1));
        // Both sides must agree, so opening the dialog has left the request as it was.
        QCOMPARE(made[0].second, RequestPresenter::requestIdentity(*state, kind).value());
        // The three ways meet in QDialog: Escape rejects, the button is connected to accept(), and
        // close() on a visible dialog rejects it.
        if (closing == "reject") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (closing == "accept") {
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        } else {
            dialog->close();
        }
        // Neither check waits, so the request and the current dialog must both be cleared within
        // the closing call itself.
        QVERIFY(!RequestPresenter::requestIdentity(*state, kind));
        QVERIFY(!presenter.currentDialog());
        // The same command opens it again, with a dialog made anew.
        makeRequest(*state, kind);
        QVERIFY(presenter.currentDialog());
        QCOMPARE(made.size(), std::size_t(2));
    }

    void aRequestPendingBeforeTheWindowShowsAtOnce() {
        // The request is set before a presenter exists, so there is no change left to react to;
        // the constructor has to look at the state.
        state->setShowMatrix(true);
        RequestPresenter presenter(*state, testRegistry(), window.get());
        QCOMPARE(presenter.currentKind(), std::optional<SheetKind>(SheetKind::matrix));
    }

    void aNewRequestValueReplacesTheDialog() {
        RequestPresenter presenter(*state, testRegistry(), window.get());
        state->setPlotRequest(PlotRequest{Uuid::random(), PlotKind::line, false});
        // QPointer turns null when its object is deleted, which lets the end of the test see that
        // the replaced dialog is destroyed.
        QPointer<QDialog> first = presenter.currentDialog();
        // The kind stays plotSetup and only the value differs, so the presenter must compare
        // request identities. For a plot request the identity is the text of its id.
        const PlotRequest second{Uuid::random(), PlotKind::line, true};
        state->setPlotRequest(second);
        QVERIFY(presenter.currentDialog());
        QVERIFY(presenter.currentDialog() != first.data());
        QCOMPARE(made.size(), std::size_t(2));
        QCOMPARE(made[1].second, QString::fromStdString(second.id.string()));
        // Replacing is not closing: the new request stays.
        QVERIFY(state->plotRequest().has_value());
        QTRY_VERIFY(!first);
    }

    void clearingTheRequestClosesTheDialog() {
        RequestPresenter presenter(*state, testRegistry(), window.get());
        state->setShowBatch(true);
        QPointer<QDialog> dialog = presenter.currentDialog();
        state->setShowBatch(false);
        // The presenter lets go of the dialog at once, while its deletion may come later and is
        // polled for.
        QVERIFY(!presenter.currentDialog());
        QTRY_VERIFY(!dialog);
    }

    void waitingRequestsFollowInOrder() {
        RequestPresenter presenter(*state, testRegistry(), window.get());
        state->setShowStacked(true);
        state->setShowHistogram(true);
        state->setAnalysisRequest(AnalysisOp::fit);
        // Stacked came first and stays open while the others wait. Analysis then precedes
        // histogram although it was requested after it, so the waiting order does not follow the
        // time of the request.
        QCOMPARE(presenter.currentKind(), std::optional<SheetKind>(SheetKind::stacked));
        presenter.currentDialog()->reject();
        QTRY_COMPARE(presenter.currentKind(), std::optional<SheetKind>(SheetKind::analysis));
        presenter.currentDialog()->reject();
        QTRY_COMPARE(presenter.currentKind(), std::optional<SheetKind>(SheetKind::histogram));
        presenter.currentDialog()->reject();
        QTRY_VERIFY(!presenter.currentKind());
        QVERIFY(!state->showStacked() && !state->showHistogram() && !state->analysisRequest());
    }

    void aKindWithoutDialogIsWithdrawn() {
        // The empty registry has no factory for either kind. The request must be reset within the
        // setter call, or it would stay pending with nothing on screen to close.
        RequestPresenter presenter(*state, SheetRegistry{}, window.get());
        state->setStatsRequest(StatsKind::tTest);
        QVERIFY(!presenter.currentDialog());
        QVERIFY(!state->statsRequest());
        state->setShowExport(true);
        QVERIFY(!state->showExport());
    }

    void closingTheWindowKeepsThePendingRequest() {
        auto presenter = std::make_unique<RequestPresenter>(*state, testRegistry(), window.get());
        state->setShowSortFilter(true);
        QVERIFY(presenter->currentDialog());
        // Destroying the presenter takes its dialog away without counting as a user's closing, so
        // the flag stays set and the next presenter over the same state opens the dialog again.
        presenter.reset();
        QVERIFY(state->showSortFilter());
        RequestPresenter again(*state, testRegistry(), window.get());
        QCOMPARE(again.currentKind(), std::optional<SheetKind>(SheetKind::sortFilter));
    }
};

LUMETRAX_TEST_MAIN(RequestPresenterTest)

}  // namespace request_presenter_test

#include "RequestPresenterTest.moc"
