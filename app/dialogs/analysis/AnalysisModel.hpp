// AnalysisModel: the choices of the analysis sheet without any widget: the data sets offered, the
// chosen one, and the sheet's own copy of the analysis options with what is prefilled into them
// (the last fit model, the X range of the data or of a range picked on a graph, the
// transmittance guess, the anchors picked on a graph), the Nyquist frequency of the chosen data,
// and the "OK" action. Made afresh for each analysis request; the project is only changed by the
// state's runAnalysis, after the sheet has closed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/state/DataSource.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"

namespace lumetrax {

class AppState;
struct Series;

class AnalysisModel {
public:
    AnalysisModel(AppState& state, AnalysisOp op);

    // Runs once when the sheet comes on screen: the last fit model, the data sets, the
    // preselected one, updateRange(), the anchors preset of a baseline correction, and the
    // preset consumed (whichever operation the sheet shows).
    void setup();
    // The range and peaks-down prefill from the chosen data set; nothing without one. Never
    // turns limitRange off.
    void updateRange();

    AnalysisOp op() const { return op_; }
    const std::vector<DataSource>& sources() const { return sources_; }
    const QString& sourceID() const { return sourceID_; }
    // A new value runs updateRange() and works out the Nyquist frequency of the new data; the
    // same value changes nothing.
    void setSourceID(const QString& id);
    // The first offered data set with the chosen id; none when none matches.
    const DataSource* chosenSource() const;

    // The options, edited in place by the option rows.
    AnalysisParameters& params() { return params_; }
    const AnalysisParameters& params() const { return params_; }

    // Half the reciprocal of the mean X spacing of the chosen data set, worked out when the
    // choice changes; none without data set, with fewer than three points or no X extent.
    std::optional<double> nyquist() const { return nyquist_; }
    static std::optional<double> nyquistOf(const Series& series);

    // The anchor positions as the baseline's anchor text: "%.6g" each, joined with ", ".
    static std::string anchorsText(const std::vector<double>& anchors);

    // "OK" is enabled while some data set is offered.
    bool canRun() const { return !sources_.empty(); }
    // "OK": nothing (and false) without a chosen data set; otherwise `close` is called, then the
    // analysis runs interactively with its results plotted.
    bool run(const std::function<void()>& close);

private:
    void computeNyquist();

    AppState& state_;
    AnalysisOp op_;
    std::vector<DataSource> sources_;
    QString sourceID_;
    AnalysisParameters params_;
    std::optional<double> nyquist_;
};

}  // namespace lumetrax
