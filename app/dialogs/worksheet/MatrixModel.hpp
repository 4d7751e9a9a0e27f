// MatrixModel: the choices of the "XYZ to Matrix (Gridding)" sheet without any widget: the
// worksheet, the X, Y and Z columns, the gridding method, the grid points in X and Y and the graph
// to make afterwards; their start values, the method proposed from the X and Y data, and "OK".
// The gridding itself is the state's action.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QString>

#include "core/analysis/Gridding.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;
struct Worksheet;

class MatrixModel {
public:
    // The grid-point steppers: 5 to 400 in steps of 5, 60 at first.
    static constexpr int minPoints = 5;
    static constexpr int maxPoints = 400;
    static constexpr int pointStep = 5;
    static constexpr int startPoints = 60;

    // The methods in the picker's order, and the English key of each one's row.
    static constexpr std::array<Gridding, 4> methods{Gridding::regular, Gridding::binAverage, Gridding::inverseDistance,
                                                     Gridding::triangulation};
    static QString methodKey(Gridding method);
    // The rows of "Then plot": none ("No graph"), then the three kinds a matrix is drawn as.
    struct PlotChoice {
        std::optional<PlotKind> kind;
        const char* key;
    };
    static constexpr std::array<PlotChoice, 4> plotChoices{{{std::nullopt, "No graph"},
                                                            {PlotKind::heatmap, "Heatmap / Contour"},
                                                            {PlotKind::surface3D, "3D Surface"},
                                                            {PlotKind::bar3D, "3D Bars"}}};

    explicit MatrixModel(AppState& state);

    // Runs as the sheet comes on screen: the worksheet (navigator selection, else the first with
    // data), its first three numeric columns as X, Y and Z, then the proposed method.
    void preselect();
    // Proposes `regular` when the X and Y data form a complete lattice, else `triangulation`;
    // leaves the method alone while the worksheet or either column cannot be found.
    void detectGrid();

    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // Keeps X, Y and Z and the method.
    void setWorksheetID(std::optional<Uuid> id) { worksheetID_ = std::move(id); }
    const std::optional<Uuid>& x() const { return x_; }
    const std::optional<Uuid>& y() const { return y_; }
    const std::optional<Uuid>& z() const { return z_; }
    // A new X or Y column proposes the method again, replacing one chosen by hand.
    void setX(std::optional<Uuid> id);
    void setY(std::optional<Uuid> id);
    void setZ(std::optional<Uuid> id) { z_ = std::move(id); }
    Gridding method() const { return method_; }
    void setMethod(Gridding method) { method_ = method; }
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    // Clamped to the steppers' range.
    void setNx(int value);
    void setNy(int value);
    const std::optional<PlotKind>& plot() const { return plot_; }
    void setPlot(std::optional<PlotKind> kind) { plot_ = kind; }

    // ---- Derived ----
    // The chosen worksheet, looked up anew; none without a choice or when it is gone.
    const Worksheet* worksheet() const;
    // The grid-point steppers show only for the interpolating methods.
    bool showsGridPoints() const { return method_ != Gridding::regular; }
    // "OK" needs a worksheet and three columns; the same column may serve twice.
    bool canConfirm() const;
    // The caption under the pickers for the chosen method (empty for regular and bin average).
    QString methodNote() const;

    // "OK": closes the sheet through `close`, then grids the data with the choices read before.
    void confirm(const std::function<void()>& close);

private:
    QString text(const QString& key) const;

    AppState& state_;
    std::optional<Uuid> worksheetID_;
    std::optional<Uuid> x_;
    std::optional<Uuid> y_;
    std::optional<Uuid> z_;
    Gridding method_ = Gridding::triangulation;
    int nx_ = startPoints;
    int ny_ = startPoints;
    std::optional<PlotKind> plot_ = PlotKind::heatmap;
};

}  // namespace lumetrax
