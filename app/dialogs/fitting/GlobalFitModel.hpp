// GlobalFitModel: the choices of the global-fit dialog without any widget: the worksheet data sets
// loaded when the dialog is shown, the ticked ones in tick order, the chosen fit function with the
// user's fixed flags and initial values, the names of the shared parameters, and the "Fit" action,
// which hands them to the state's global-fit run. The document is never edited here.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "app/state/DataSource.hpp"
#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

class AppState;

class GlobalFitModel {
public:
    // One section of the function picker: a category and its functions in library order.
    struct Section {
        std::string category;
        std::vector<CustomFitFunction> functions;
    };

    explicit GlobalFitModel(AppState& state);

    // Runs once, as the dialog comes on screen: loads the data sets and, when a worksheet is
    // selected, ticks its data sets in list order. The list is not refreshed afterwards.
    void load();

    // ---- Data sets ----
    const std::vector<DataSource>& sources() const { return sources_; }
    // The data sets the list shows: those taken from worksheet columns, not from graph plots.
    std::vector<DataSource> listed() const;
    // Ids of the ticked data sets, in the order they were ticked.
    const std::vector<QString>& chosen() const { return chosen_; }
    bool isTicked(const QString& id) const;
    // Ticking appends at the end; unticking removes every occurrence.
    void setTicked(const QString& id, bool on);

    // ---- Function ----
    const std::string& functionID() const { return functionID_; }
    // A new id replaces the working function by the library's one of that id, as stored, and
    // clears the shared names; the id already chosen, or one the library lacks, changes neither.
    void setFunctionID(const std::string& id);
    const CustomFitFunction& function() const { return fn_; }
    std::vector<Section> sections() const;
    // "y = " and the formula's right-hand side.
    QString formulaLine() const;

    // ---- Parameters ----
    const std::set<std::string>& shared() const { return shared_; }
    bool isShared(const std::string& name) const { return shared_.count(name) > 0; }
    void setShared(const std::string& name, bool on);
    // Edits of the working function's parameter at `index`; an index outside the list is ignored.
    void setFixed(std::size_t index, bool on);
    void setInitial(std::size_t index, std::string expression);

    // "Fit" needs at least two ticked data sets and a function that validates.
    bool canFit() const;
    // Closes the dialog through `close`, then runs the fit of the ticked data sets in tick order
    // (ids no longer loaded are skipped) in interactive use. Nothing happens while canFit() is false.
    bool fit(const std::function<void()>& close);

private:
    AppState& state_;
    std::vector<DataSource> sources_;
    std::vector<QString> chosen_;
    std::string functionID_;
    CustomFitFunction fn_;
    std::set<std::string> shared_;
};

}  // namespace lumetrax
