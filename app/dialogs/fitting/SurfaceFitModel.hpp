// SurfaceFitModel: the choices of the surface-fit dialog without any widget: the worksheet, its X,
// Y and Z columns, the working surface model (library entry, edited formula and parameters), the
// detection of parameters from the formula, and the "Fit" action, which hands them to the state's
// surface-fit run. The document is never edited here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Uuid.hpp"
#include "core/numerics/SurfaceFunction.hpp"

namespace lumetrax {

class AppState;
struct Worksheet;

class SurfaceFitModel {
public:
    explicit SurfaceFitModel(AppState& state);

    // Runs once, as the dialog comes on screen: the selected worksheet (even an empty one), else
    // the first worksheet holding data; its first three numeric columns, whatever their roles,
    // become X, Y and Z.
    void load();

    // ---- Worksheet and columns ----
    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // Keeps X, Y and Z as they are.
    void setWorksheetID(std::optional<Uuid> id) { worksheetID_ = std::move(id); }
    // The chosen worksheet as the project holds it now; none when it names none.
    const Worksheet* worksheet() const;
    const std::optional<Uuid>& x() const { return x_; }
    const std::optional<Uuid>& y() const { return y_; }
    const std::optional<Uuid>& z() const { return z_; }
    void setX(std::optional<Uuid> id) { x_ = std::move(id); }
    void setY(std::optional<Uuid> id) { y_ = std::move(id); }
    void setZ(std::optional<Uuid> id) { z_ = std::move(id); }

    // ---- Model ----
    const SurfaceFunction& function() const { return fn_; }
    // The library's names, in library order.
    static std::vector<std::string> functionNames();
    // The library entry of that name, as stored (edits dropped); an unknown name changes nothing.
    void chooseFunction(const std::string& name);
    // Keeps the model's name, so the edited model is fitted under it.
    void setFormula(std::string formula) { fn_.formula = std::move(formula); }
    // The parameter list the parameter table edits in place.
    std::vector<FitParameter>& parameters() { return fn_.parameters; }
    // The identifiers of the formula in order, less x, y, pi and e, become the parameters: those
    // already present keep their settings, new ones start at "1", and the rest are dropped.
    void detectParameters();

    // "Fit" needs a worksheet and three columns, each a column of that worksheet (choices left
    // over from another worksheet do not count).
    bool canFit() const;
    // Nothing happens (false) while canFit() is false. Otherwise closes the dialog through
    // `close`, then runs the surface fit in interactive use.
    bool fit(const std::function<void()>& close);

private:
    AppState& state_;
    std::optional<Uuid> worksheetID_;
    std::optional<Uuid> x_;
    std::optional<Uuid> y_;
    std::optional<Uuid> z_;
    SurfaceFunction fn_;
};

}  // namespace lumetrax
