// The presentation of request dialogs.
#include "app/shell/RequestPresenter.hpp"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Shows the state's pending requests as window-modal dialogs, one at a time. Every watched signal
// leads to sync, which compares the identity of the shown request with the state, keeps or
// dismisses the dialog, and otherwise presents the first pending kind in registry order. A dialog
// that finishes resets its own request, which frees the place for the next. The fields for kind,
// identity and dialog are set and cleared together.
std::optional<QString> whenSet(bool set) {
    if (!set) return std::nullopt;
    return QStringLiteral("set");
}

// Passes the absence of a value through as "no request"; the id function is called only on a value
// that exists.
template <class T, class Id>
std::optional<QString> identityOf(const std::optional<T>& value, Id id) {
    if (!value) return std::nullopt;
    return id(*value);
}

QString uuidText(const Uuid& id) { return QString::fromStdString(id.string()); }

template <class E>
QString caseName(E value) {
    // The view's length is passed along because a string_view need not end in a null character.
    const std::string_view name = enumString(value);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

RequestPresenter::RequestPresenter(AppState& state, SheetRegistry registry, QWidget* window)
    : QObject(window), state_(state), registry_(std::move(registry)), window_(window) {
    // The generic lambda lets signals with different argument types share one connection; sync
    // takes no arguments and reads the state afresh.
    const auto watch = [this](auto signal) { connect(&state_, signal, this, &RequestPresenter::sync); };
    watch(&AppState::plotRequestChanged);
    watch(&AppState::analysisRequestChanged);
    watch(&AppState::fitReportChanged);
    watch(&AppState::showHistogramChanged);
    watch(&AppState::showSetColumnValuesChanged);
    watch(&AppState::showExportChanged);
    watch(&AppState::showNonlinearFitChanged);
    watch(&AppState::showTemplateManagerChanged);
    watch(&AppState::saveTemplateRequestChanged);
    watch(&AppState::showBatchChanged);
    watch(&AppState::statsRequestChanged);
    watch(&AppState::reportChanged);
    watch(&AppState::showGlobalFitChanged);
    watch(&AppState::showCompareModelsChanged);
    watch(&AppState::showSurfaceFitChanged);
    watch(&AppState::showSortFilterChanged);
    watch(&AppState::showMatrixChanged);
    watch(&AppState::showStackedChanged);
    // Presents a request that was already pending before this presenter existed.
    sync();
}

RequestPresenter::~RequestPresenter() {
    // The window is going away: its dialogs go with it, and a pending request stays pending so
    // that a new main window presents it again.
    if (dialog_) {
        dialog_->disconnect(this);
        delete dialog_;
    }
}

// No value means that nothing of this kind is pending. Requests with an id get a new identity for
// each new id, so a second report replaces the first. Flags yield the same text while set, and
// analysis and statistics requests yield their case name, so asking for the same one again leaves
// the open dialog alone.
std::optional<QString> RequestPresenter::requestIdentity(const AppState& state, SheetKind kind) {
    switch (kind) {
    case SheetKind::plotSetup:
        return identityOf(state.plotRequest(), [](const PlotRequest& r) { return uuidText(r.id); });
    case SheetKind::analysis:
        return identityOf(state.analysisRequest(),
                          [](AnalysisOp op) { return caseName(op); });
    case SheetKind::fitReport:
        return identityOf(state.fitReport(), [](const FitReport& r) { return uuidText(r.id); });
    case SheetKind::histogram: return whenSet(state.showHistogram());
    case SheetKind::setColumnValues: return whenSet(state.showSetColumnValues());
    case SheetKind::exportGraph: return whenSet(state.showExport());
    case SheetKind::nonlinearFit: return whenSet(state.showNonlinearFit());
    case SheetKind::templateManager: return whenSet(state.showTemplateManager());
    case SheetKind::saveTemplate: return whenSet(state.saveTemplateRequest());
    case SheetKind::batch: return whenSet(state.showBatch());
    case SheetKind::stats:
        return identityOf(state.statsRequest(),
                          [](StatsKind k) { return caseName(k); });
    case SheetKind::report:
        return identityOf(state.report(), [](const ReportItem& r) { return uuidText(r.id); });
    case SheetKind::globalFit: return whenSet(state.showGlobalFit());
    case SheetKind::compareModels: return whenSet(state.showCompareModels());
    case SheetKind::surfaceFit: return whenSet(state.showSurfaceFit());
    case SheetKind::sortFilter: return whenSet(state.showSortFilter());
    case SheetKind::matrix: return whenSet(state.showMatrix());
    case SheetKind::stacked: return whenSet(state.showStacked());
    }
    return std::nullopt;
}

// Must cover the same kinds as requestIdentity: a kind that stayed pending after its reset would
// be presented again by the next sync.
void RequestPresenter::resetRequest(AppState& state, SheetKind kind) {
    switch (kind) {
    case SheetKind::plotSetup: state.setPlotRequest(std::nullopt); break;
    case SheetKind::analysis: state.setAnalysisRequest(std::nullopt); break;
    case SheetKind::fitReport: state.setFitReport(std::nullopt); break;
    case SheetKind::histogram: state.setShowHistogram(false); break;
    case SheetKind::setColumnValues: state.setShowSetColumnValues(false); break;
    case SheetKind::exportGraph: state.setShowExport(false); break;
    case SheetKind::nonlinearFit: state.setShowNonlinearFit(false); break;
    case SheetKind::templateManager: state.setShowTemplateManager(false); break;
    case SheetKind::saveTemplate: state.setSaveTemplateRequest(false); break;
    case SheetKind::batch: state.setShowBatch(false); break;
    case SheetKind::stats: state.setStatsRequest(std::nullopt); break;
    case SheetKind::report: state.setReport(std::nullopt); break;
    case SheetKind::globalFit: state.setShowGlobalFit(false); break;
    case SheetKind::compareModels: state.setShowCompareModels(false); break;
    case SheetKind::surfaceFit: state.setShowSurfaceFit(false); break;
    case SheetKind::sortFilter: state.setShowSortFilter(false); break;
    case SheetKind::matrix: state.setShowMatrix(false); break;
    case SheetKind::stacked: state.setShowStacked(false); break;
    }
}

void RequestPresenter::sync() {
    // Resetting a request inside this pass signals again; that signal is answered by the loop
    // below, not by a nested pass.
    if (syncing_) return;
    syncing_ = true;
    if (kind_) {
        const auto now = requestIdentity(state_, *kind_);
        // With report A on screen, a histogram request arriving leaves the identity at A, so the
        // dialog stays and the histogram waits. If the report becomes B, or is cleared, the
        // identities differ and the dialog is dismissed before the scan below.
        if (now && *now == identity_ && dialog_) {
            syncing_ = false;
            return;
        }
        dismissSilently();
    }
    // The registry's order is the priority among pending requests, not the order in which they
    // arrived.
    for (SheetKind kind : SheetRegistry::allKinds()) {
        if (!requestIdentity(state_, kind)) continue;
        present(kind);
        // kind_ is still empty when present found no dialog and withdrew the request; the scan
        // then goes on to the next kind.
        if (kind_) break;
    }
    syncing_ = false;
}

void RequestPresenter::present(SheetKind kind) {
    const SheetRegistry::Factory* factory = registry_.factory(kind);
    QDialog* dialog = factory ? (*factory)(state_, window_) : nullptr;
    if (!dialog) {
        // Nothing can show this request: it is withdrawn, so that the command works again once
        // a dialog is there, and the requests behind it get their turn.
        resetRequest(state_, kind);
        return;
    }
    // The bookkeeping is complete before the dialog opens, so a sync that runs from then on
    // recognises the request as already shown.
    kind_ = kind;
    identity_ = requestIdentity(state_, kind).value_or(QString());
    dialog_ = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    // Closing destroys the dialog, so nothing here deletes it after a normal finish.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog] { finished(dialog); });
    dialog->open();
}

void RequestPresenter::dismissSilently() {
    // The request changed under the dialog (cleared, or a new value of the same kind): the
    // dialog goes without touching the property.
    if (dialog_) {
        QDialog* dialog = dialog_;
        // Cut off first, so that hiding the dialog cannot reach finished and reset a request that
        // may already hold a new value.
        dialog->disconnect(this);
        dialog->hide();
        // Deletion waits for the event loop, since the change that led here may come from the
        // dialog's own code.
        dialog->deleteLater();
    }
    dialog_ = nullptr;
    kind_.reset();
    identity_.clear();
}

void RequestPresenter::finished(QDialog* dialog) {
    // Ignores a dialog that is no longer the current one, whose end must not reset the request now
    // showing.
    if (dialog != dialog_ || !kind_) return;
    // Copied because kind_ is emptied before the reset below needs it.
    const SheetKind kind = *kind_;
    dialog->disconnect(this);
    dialog_ = nullptr;
    kind_.reset();
    identity_.clear();
    // Comes after the fields are cleared: the reset signals sync, which with kind_ still set would
    // treat the finished dialog as one to dismiss. With it empty, sync goes straight to the scan,
    // and if that presents a dialog, the timer's later pass finds it current and leaves it.
    resetRequest(state_, kind);
    // A request that arrived while the dialog showed gets its turn now, after the dialog has
    // gone.
    QTimer::singleShot(0, this, &RequestPresenter::sync);
}

}  // namespace lumetrax
