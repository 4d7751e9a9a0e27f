// StackedModel: the choices of the "Stacked Panels (shared X axis)" sheet without any widget: the
// plot kind, the worksheet and the ticked columns in ticking order (one panel each, top to
// bottom), their start values and "Plot". The graphs and the layout are the state's action.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;

class StackedModel {
public:
    // The kinds a panel may be drawn as, in the picker's order.
    static constexpr std::array<PlotKind, 6> kinds{PlotKind::line,   PlotKind::scatter, PlotKind::lineSymbol,
                                                   PlotKind::column, PlotKind::area,    PlotKind::stick};
    // The most columns that may be ticked.
    static constexpr int maxColumns = 100;

    explicit StackedModel(AppState& state);

    // Runs as the sheet comes on screen: the worksheet (navigator selection, else the first with
    // data) and its non-empty Y columns ticked in column order.
    void preselect();

    // The column chooser writes both (a new worksheet empties the list there).
    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    void setWorksheetID(std::optional<Uuid> id) { worksheetID_ = std::move(id); }
    const std::vector<Uuid>& chosen() const { return chosen_; }
    void setChosen(std::vector<Uuid> ids) { chosen_ = std::move(ids); }
    PlotKind kind() const { return kind_; }
    void setKind(PlotKind kind) { kind_ = kind; }

    // "Plot" needs a worksheet and two columns.
    bool canPlot() const;
    // "Plot": closes the sheet through `close`, then makes the panels from the choices read before.
    void plot(const std::function<void()>& close);

private:
    AppState& state_;
    std::optional<Uuid> worksheetID_;
    std::vector<Uuid> chosen_;
    PlotKind kind_ = PlotKind::line;
};

}  // namespace lumetrax
