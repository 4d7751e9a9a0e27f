// The export sheet's choices, the page size bindings and the two actions.
#include "app/dialogs/analysis/ExportModel.hpp"

#include <cmath>

#include <QPointer>
#include <QTimer>

#include "app/state/AppState.hpp"

namespace lumetrax {

ExportModel::Actions ExportModel::Actions::standard() {
    Actions actions;
    actions.exportGraph = [](AppState& state, ExportFormat format, double dpi) { state.exportGraph(format, dpi); };
    actions.copyGraph = [](AppState& state) { state.copyGraph(); };
    return actions;
}

ExportModel::ExportModel(AppState& state, Actions actions) : state_(state), actions_(std::move(actions)) {}

std::optional<ExportPage> ExportModel::page() const {
    return state_.activeExportPage();
}

bool ExportModel::isLayoutPage() const {
    const auto current = page();
    return current && std::holds_alternative<FigureLayout>(current->page);
}

std::pair<EditingBinding<double>, EditingBinding<double>> ExportModel::sizeBindings(const ExportPage& page) const {
    AppState* state = &state_;
    // One side of the page: read from the item as the project holds it, written back as a whole
    // item through the item's binding, which tags the write for merging and marks the document.
    if (const auto* layout = std::get_if<FigureLayout>(&page.page)) {
        const Uuid id = layout->id;
        const auto layoutSide = [state, id](double FigureLayout::*field) {
            return EditingBinding<double>([state, id, field] { return state->layoutBinding(id).get().*field; },
                                          [state, id, field](const double& value) {
                                              const auto binding = state->layoutBinding(id);
                                              FigureLayout edited = binding.get();
                                              edited.*field = value;
                                              binding.set(edited);
                                          });
        };
        return {layoutSide(&FigureLayout::widthCM), layoutSide(&FigureLayout::heightCM)};
    }
    const Uuid id = std::get<Graph>(page.page).id;
    const auto graphSide = [state, id](double Graph::*field) {
        return EditingBinding<double>([state, id, field] { return state->graphBinding(id).get().*field; },
                                      [state, id, field](const double& value) {
                                          const auto binding = state->graphBinding(id);
                                          Graph edited = binding.get();
                                          edited.*field = value;
                                          binding.set(edited);
                                      });
    };
    return {graphSide(&Graph::widthCM), graphSide(&Graph::heightCM)};
}

std::optional<double> ExportModel::widthCM() const {
    const auto current = page();
    if (!current) return std::nullopt;
    return sizeBindings(*current).first.get();
}

std::optional<double> ExportModel::heightCM() const {
    const auto current = page();
    if (!current) return std::nullopt;
    return sizeBindings(*current).second.get();
}

bool ExportModel::setSide(bool width, double value) {
    // Infinity and NaN would make the project unsavable and the page undrawable.
    if (!std::isfinite(value)) return false;
    const auto current = page();
    if (!current) return false;
    const auto bindings = sizeBindings(*current);
    const EditingBinding<double>& side = width ? bindings.first : bindings.second;
    // Committing the shown value again is no edit: no undo step, no dirty mark.
    if (side.get() != value) side.set(value);
    return true;
}

bool ExportModel::setWidthCM(double value) {
    return setSide(true, value);
}

bool ExportModel::setHeightCM(double value) {
    return setSide(false, value);
}

void ExportModel::copyGraph(const std::function<void()>& close) {
    if (actions_.copyGraph) actions_.copyGraph(state_);
    if (close) close();
}

void ExportModel::exportGraph(const std::function<void()>& close) {
    const ExportFormat format = format_;
    const double dpi = dpi_;
    if (close) close();
    // Tied to the state, not to the sheet, which is gone by then; the export reads the page
    // afresh when it runs.
    const auto action = actions_.exportGraph;
    if (!action) return;
    AppState* state = &state_;
    QTimer::singleShot(exportDelayMs, state, [state, action, format, dpi] { action(*state, format, dpi); });
}

}  // namespace lumetrax
