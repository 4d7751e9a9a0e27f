// Post-processing of document writes (folder placement and recalculation), selection upkeep and
// the pruning of stored analyses whose data are gone.
#include <limits>
#include <utility>
#include <vector>

#include <QMetaObject>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/ChangeProcessing.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/ScopedFlag.hpp"
#include "core/analysis/Recalculator.hpp"

namespace lumetrax {

namespace {

// Recalculation work, in cells, done where the edit is made; more goes to a worker. A formula
// evaluates some 10^7 cells a second in an optimised build, so this keeps a small edit's pause
// within a few milliseconds and costs a large one at most that much in vain.
constexpr std::size_t inPlaceCells = 50'000;

std::optional<Project> placedItems(const Project& old, const Project& current, const std::optional<Uuid>& folderID) {
    if (!folderID || !current.folderIndex(*folderID)) return std::nullopt;
    return ChangeProcessing::withNewItemsPlaced(old, current, *folderID);
}

}  // namespace

void AppState::postProcess(const Project& old) {
    if (isPostProcessing_) return;
    ScopedFlag guard(isPostProcessing_);

    std::optional<Project> placed = placedItems(old, project_, activeFolderID_);
    const Project& input = placed ? *placed : project_;
    // Inside other long work, or a run that holds the undo step open (a batch, with progress of its
    // own), the recalculation stays where it is, as part of that work.
    const bool inPlace = LongTask::isRunning() || history_.turnGroupHeld();
    Recalculator::Bounded bounded =
        Recalculator::updateWithin(old, input, inPlace ? std::numeric_limits<std::size_t>::max() : inPlaceCells);
    std::optional<Project> result = std::move(bounded.project);
    if (bounded.tooLong) {
        // The edit's step must stay open while the work waits in an event loop: the result joins
        // it, and a cancel takes the whole turn back.
        holdUndoGroup();
        struct Release {
            AppState& state;
            ~Release() { state.releaseUndoGroup(); }
        } release{*this};
        const Project atStart = project_;
        try {
            std::optional<std::optional<Project>> computed =
                LongTask::run(*this, L10n::text(QStringLiteral("Recalculating\u2026"), language_.resolved()),
                              [old, input = Project(input)] { return Recalculator::update(old, input); });
            if (!computed) {
                takeBackTurn(old);
                return;
            }
            if (UndoHistory::sameContent(atStart, project_)) {
                result = std::move(*computed);
            } else {
                // A running script's natives still write while the work runs: the result must
                // belong to the document it lands on, so it is worked out again from that one.
                placed = placedItems(old, project_, activeFolderID_);
                result = Recalculator::update(old, placed ? *placed : project_);
            }
        } catch (...) {
            // Out of memory among others: the edit is taken back whole, as at a cancel, rather
            // than kept beside columns that no longer follow it.
            const Lang lang = language_.resolved();
            showMessage(L10n::text(QStringLiteral("Recalculation failed. The change was not made."), lang) +
                        QLatin1Char('\n') + LongTask::failureReason(std::current_exception(), lang));
            takeBackTurn(old);
            return;
        }
        if (!result) result = std::move(placed);
        if (result) setProject(std::move(*result));
        return;
    }
    if (!result) result = std::move(placed);
    // This write finds the turn group open and joins the edit's step; the guard keeps its own
    // post-processing from running.
    if (result) setProject(std::move(*result));
}

void AppState::takeBackTurn(const Project& old) {
    std::optional<UndoSnapshot> before = history_.takeBackTurn();
    // A turn that joined the step before keeps no document of its own start: the write's own is
    // the nearest.
    takenBack_ = before ? std::move(*before) : UndoSnapshot{old, selection_, history_.currentVersion(), {}, 0};
    refreshUndoFlags();
    // The turn's close was posted by its first write; it may already have been let through.
    QMetaObject::invokeMethod(this, [this] { endTurn(); }, Qt::QueuedConnection);
}

void AppState::endTurn() {
    history_.closeTurnGroup();
    if (history_.turnGroupOpen() || !takenBack_) return;
    UndoSnapshot before = std::move(*takenBack_);
    takenBack_.reset();
    {
        ScopedFlag restoring(isRestoring_);
        setProject(std::move(before.project));
    }
    // What the action did besides its writes (marking the document dirty, selecting what it
    // made) is taken back too.
    setSelection(ChangeProcessing::validSelection(project_, before.selection));
    setIsDirty(!history_.isAtSavedVersion());
    refreshUndoFlags();
}

void AppState::selectionChanged() {
    setSelectedColumnIDs({});
    setGraphTarget(target::Page{});
    setSelectedLayoutCell(std::nullopt);
    if (!selection_) return;
    if (const auto* graph = std::get_if<sidebar::Graph>(&*selection_)) setLastGraphID(graph->id);
    if (const auto* folder = std::get_if<sidebar::Folder>(&*selection_))
        setActiveFolderID(folder->id);
    else
        setActiveFolderID(folderID(*selection_));
}

std::optional<Uuid> AppState::folderID(const SidebarItem& item) const {
    return ChangeProcessing::folderID(project_, item);
}

void AppState::pruneOperations() {
    if (!project_.operations) return;
    std::vector<AnalysisOperation> kept;
    for (const AnalysisOperation& op : *project_.operations)
        if (ChangeProcessing::keepsData(project_, op)) kept.push_back(op);
    if (kept.size() == project_.operations->size()) return;
    updateProject([&](Project& p) {
        if (kept.empty())
            p.operations.reset();
        else
            p.operations = std::move(kept);
    });
}

}  // namespace lumetrax
