// NonlinearFitModel: the choices of the nonlinear fit dialog and its actions, without any widget:
// the data sets and the chosen one, the function chosen in the browser and the dialog's own copy
// of it (whose parameter edits go into the fit but never into the library), the fit options, the
// browser's search, the preview of starting values, and the library actions (new, edit, delete)
// and the fit run they lead to.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "app/dialogs/fitting/FitPreview.hpp"
#include "app/state/DataSource.hpp"
#include "core/model/AnalysisParameters.hpp"
#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

class AppState;

class NonlinearFitModel final : public QObject {
    Q_OBJECT

public:
    // The function the dialog starts on, and falls back to after a deletion.
    static const std::string& firstBuiltInID();

    // One section of the function browser: a category and its functions matching the search.
    struct Section {
        std::string category;
        std::vector<CustomFitFunction> functions;
    };

    explicit NonlinearFitModel(AppState& state, QObject* parent = nullptr);

    AppState& state() const { return state_; }

    // What happens when the sheet is shown: the data sets are read (and kept while it stays
    // open), the one the selection points at is chosen, the range options follow it, and the
    // remembered function (else the current one) is selected afresh from the library.
    void open();

    // ---- Data ---------------------------------------------------------------------------------
    const std::vector<DataSource>& sources() const { return sources_; }
    const QString& sourceID() const { return sourceID_; }
    // Choosing another data set resets the range and weighting options for it.
    void setSourceID(const QString& id);
    std::optional<DataSource> currentSource() const;
    // The X extent of the chosen data (or the range marked on its graph) into the range options;
    // weighting off without an error column. Nothing without a chosen data set.
    void updateRange();

    // ---- Function -----------------------------------------------------------------------------
    const std::string& selectedID() const { return selectedID_; }
    const CustomFitFunction& function() const { return fn_; }
    // Looks the id up in the library; when found, it becomes the function (dropping parameter
    // edits) and the remembered id. Otherwise only the browser selection moves.
    void select(const std::string& id);
    // The parameter grid's edits.
    void setParameters(std::vector<FitParameter> parameters);
    // The model's first problem as an English message (shown translated); none when it can be fitted.
    std::optional<std::string> validationMessage() const;

    // ---- Browser ------------------------------------------------------------------------------
    const QString& search() const { return search_; }
    void setSearch(const QString& text) { search_ = text; }
    // Whether a function is listed under the search text: an empty search lists all, otherwise
    // the name or the formula must contain the text, letter case ignored on both sides. The
    // text is not trimmed.
    static bool matches(const CustomFitFunction& function, const QString& search);
    // The library's categories in order, each with its matching functions; no empty section.
    std::vector<Section> sections() const;

    // ---- Library actions ----------------------------------------------------------------------
    // The example a new function starts from (a fresh id each call).
    static CustomFitFunction newFunctionTemplate();
    // The editor's result: stored in the library (a built-in comes back as a user copy with a new
    // id) and selected as stored.
    void saveFromEditor(const CustomFitFunction& function);
    // Only user functions can be deleted.
    bool canDelete() const { return !fn_.builtIn; }
    // Removes the user function from the library and selects the first built-in model.
    void deleteFunction();

    // ---- Options and the fit -----------------------------------------------------------------
    const AnalysisParameters& params() const { return params_; }
    AnalysisParameters& params() { return params_; }
    // The weighting checkbox needs an error column in the chosen data set.
    bool weightingAvailable() const;
    // "Fit" needs a data set and a model that validates.
    bool canFit() const;
    // The options the run receives: the dialog's, with the function and its edits, weighting only
    // when asked for and the source has an error column.
    AnalysisParameters runParameters() const;
    // Closes the dialog through `close`, then runs the custom fit on the chosen data set in
    // interactive use with graph output. Nothing at all without a data set.
    void fit(const std::function<void()>& close);

    // ---- Preview ------------------------------------------------------------------------------
    // One starting value per parameter on the chosen data, within the X range while it is on.
    std::vector<std::optional<double>> previewValues();

signals:
    // The project changed under the dialog: the preview must be computed afresh.
    void dataChanged();

private:
    AppState& state_;
    std::vector<DataSource> sources_;
    QString sourceID_;
    std::string selectedID_;
    CustomFitFunction fn_;
    AnalysisParameters params_;
    QString search_;
    FitPreview preview_;
};

}  // namespace lumetrax
