// HistogramModel: the choices of the histogram sheet without any widget: the worksheet and data
// column, automatic or fixed bins and the distribution curve, the column lists derived from the
// project, and the "Plot" action, which hands them to the state's makeHistogram.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "core/analysis/Histogram.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;
struct Worksheet;

class HistogramModel {
public:
    // What "Plot" calls; the state's makeHistogram unless a caller puts in its own.
    struct Actions {
        std::function<void(AppState&, const Uuid& worksheetID, const Uuid& columnID, std::optional<std::int64_t> bins,
                           Histogram::Distribution distribution)>
            makeHistogram;
        static Actions standard();
    };
    // One entry of the "Data column" picker.
    struct ColumnEntry {
        Uuid id;
        QString label;
    };

    static constexpr std::int64_t minBins = 2;
    static constexpr std::int64_t maxBins = 200;

    HistogramModel(AppState& state, Actions actions);

    // Runs once when the sheet comes on screen: the worksheet selected in the navigator (also an
    // empty one), else the first candidate; then the first column selected in the worksheet grid
    // that belongs to that worksheet, else its first non-empty Y column, else its first non-empty
    // column. A grid selection from another worksheet is passed over: plotting it would do
    // nothing at all.
    void setup();

    // ---- Choices ----
    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // A new worksheet keeps the column only when it holds it; otherwise its first non-empty Y
    // column is taken, else its first column, even an empty one.
    void setWorksheetID(std::optional<Uuid> id);
    const std::optional<Uuid>& columnID() const { return columnID_; }
    void setColumnID(std::optional<Uuid> id) { columnID_ = std::move(id); }
    bool autoBins() const { return autoBins_; }
    void setAutoBins(bool on) { autoBins_ = on; }
    std::int64_t bins() const { return bins_; }
    // Kept within 2 … 200.
    void setBins(std::int64_t count);
    Histogram::Distribution distribution() const { return distribution_; }
    void setDistribution(Histogram::Distribution value) { distribution_ = value; }

    // ---- Derived from the project at every call ----
    const Worksheet* selectedWorksheet() const;
    // The non-empty columns of the selected worksheet, in column order (text columns included).
    std::vector<ColumnEntry> listedColumns() const;
    // The stepper's label: "Bins: <count>".
    QString binsLabel() const;
    bool canPlot() const { return worksheetID_ && columnID_; }

    // ---- Actions ----
    // "Plot": without a worksheet or column nothing happens (false); otherwise `close` is called
    // and then, at once, the histogram is made, with no bin count while the bins are automatic.
    bool plot(const std::function<void()>& close);

private:
    AppState& state_;
    Actions actions_;
    bool setUp_ = false;
    std::optional<Uuid> worksheetID_;
    std::optional<Uuid> columnID_;
    bool autoBins_ = true;
    std::int64_t bins_ = 10;
    Histogram::Distribution distribution_ = Histogram::Distribution::none;
};

}  // namespace lumetrax
