// AxisEditor: the inspector pane of one axis of a graph (X, Y, right Y, or the Z axis of a 3D
// graph): its title, scale, ticks and grid, custom tick labels, hidden labels and, where the
// caller allows it, an axis break. Every control writes the whole graph through the state's graph
// binding at once.
#pragma once

#include <optional>
#include <utility>

#include "app/inspectors/BoundPane.hpp"
#include "core/model/AxisSpec.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AxisEditor : public BoundPane {
    Q_OBJECT
public:
    enum class Axis { x, y, y2, z };
    using Range = std::pair<double, double>;

    // `header` is shown as given (the caller translates it); `dataRange` places a new break.
    AxisEditor(AppState& state, Uuid graphID, Axis axis, QString header, std::optional<Range> dataRange,
               bool allowBreak, QWidget* parent = nullptr);

    // The axis after the break switch: switching on fills missing ends at 40 % and 60 % of the
    // data range (or of min … max(max, min + 1)); switching off keeps the ends.
    static AxisSpec switchedBreak(AxisSpec axis, bool on, const std::optional<Range>& dataRange);
    // The caption under the break ends.
    static const char* breakCaptionKey(const AxisSpec& axis);

    // The data extent changes with the document; the graph inspector hands in each new one.
    const std::optional<Range>& dataRange() const { return dataRange_; }
    void setDataRange(std::optional<Range> range) { dataRange_ = range; }

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    AxisSpec current() const;
    // The axis after the "Auto Scale" switch: switching off fixes the range drawn until now.
    AxisSpec switchedAutoScale(AxisSpec axis, bool on) const;
    void write(const AxisSpec& axis);
    template <class Edit>
    void change(Edit edit) {
        AxisSpec axis = current();
        edit(axis);
        write(axis);
    }

    Uuid graphID_;
    Axis axis_;
    QString header_;
    std::optional<Range> dataRange_;
    bool allowBreak_;
};

}  // namespace lumetrax
