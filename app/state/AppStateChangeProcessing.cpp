// Post-processing of document writes (folder placement and recalculation), selection upkeep and
// the pruning of stored analyses whose data are gone.
#include <utility>
#include <vector>

#include "app/state/AppState.hpp"
#include "app/state/ChangeProcessing.hpp"
#include "app/state/ScopedFlag.hpp"
#include "core/analysis/Recalculator.hpp"

namespace lumetrax {

void AppState::postProcess(const Project& old) {
    if (isPostProcessing_) return;
    ScopedFlag guard(isPostProcessing_);

    std::optional<Project> placed;
    if (activeFolderID_ && project_.folderIndex(*activeFolderID_))
        placed = ChangeProcessing::withNewItemsPlaced(old, project_, *activeFolderID_);
    std::optional<Project> result = Recalculator::update(old, placed ? *placed : project_);
    if (!result) result = std::move(placed);
    // This write finds the turn group open and joins the edit's step; the guard keeps its own
    // post-processing from running.
    if (result) setProject(std::move(*result));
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
