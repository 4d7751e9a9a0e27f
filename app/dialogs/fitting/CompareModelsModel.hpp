// CompareModelsModel: the choices of the model-comparison dialog without any widget: the data set
// and the two models, the options of the picker, and the "Compare" action. Unlike the other fit
// dialogs it runs the two fits itself through the analysis engine and publishes the comparison
// table; the only change to the document is that table's worksheet.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "app/state/DataSource.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"

namespace lumetrax {

class AppState;

class CompareModelsModel {
public:
    // One option of a model picker; the divider has an empty value and label.
    struct ModelOption {
        QString value;  // "model.<kind>" or a fit function's id
        QString label;
        bool divider = false;
    };
    // What one selection value is fitted with, and its name in the table.
    struct Run {
        AnalysisParameters params;
        AnalysisOp op = AnalysisOp::fit;
        QString name;
    };

    explicit CompareModelsModel(AppState& state);

    // Runs once, as the dialog comes on screen: loads the data sets and preselects the one the
    // selection points at. The list is not refreshed afterwards.
    void load();

    const std::vector<DataSource>& sources() const { return sources_; }
    const QString& sourceID() const { return sourceID_; }
    void setSourceID(QString id) { sourceID_ = std::move(id); }
    const QString& modelA() const { return modelA_; }
    const QString& modelB() const { return modelB_; }
    void setModelA(QString value) { modelA_ = std::move(value); }
    void setModelB(QString value) { modelB_ = std::move(value); }

    // The built-in fitter models by title, a divider, then the library's and the user's functions
    // as "ƒ <name>", read afresh at every call.
    std::vector<ModelOption> modelOptions() const;
    // The options, operation and table name of a selection value. A value naming no function
    // (one deleted meanwhile) stands for the library's first function.
    Run params(const QString& value) const;

    // "Compare" needs a data set and two different selections.
    bool canCompare() const;
    // With no loaded data set of the chosen id nothing happens (false). Otherwise closes the dialog
    // through `close`, fits model A and then, when A succeeded, model B on the same data, and
    // publishes their comparison table as "Compare<n>" with the report; a failure of either fit
    // shows one message and publishes nothing.
    bool compare(const std::function<void()>& close);

private:
    QString text(const QString& key) const;

    AppState& state_;
    std::vector<DataSource> sources_;
    QString sourceID_;
    QString modelA_;
    QString modelB_;
};

}  // namespace lumetrax
