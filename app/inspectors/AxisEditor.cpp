// The axis editor's sections: the axis title, "Scale", "Ticks and Grid" and "Axis Break".
#include "app/inspectors/AxisEditor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "app/inspectors/DrawnRange.hpp"
#include "app/inspectors/RichTextHint.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Edits one axis of a graph, with axis_ choosing which AxisSpec current() reads and write()
// replaces. Most controls change a single field through change(), which reads the axis afresh,
// edits it and writes the graph back. The auto scale and break switches go through
// switchedAutoScale() and switchedBreak(), which also fill in the range or the break ends that the
// newly shown fields will display. shape() names the switches that add or remove rows, so flipping
// one of them rebuilds the form, while other edits only refill it.
AxisEditor::AxisEditor(AppState& state, Uuid graphID, Axis axis, QString header, std::optional<Range> dataRange,
                       bool allowBreak, QWidget* parent)
    : BoundPane(state, parent),
      graphID_(graphID),
      axis_(axis),
      header_(std::move(header)),
      dataRange_(dataRange),
      allowBreak_(allowBreak) {
    setObjectName(QStringLiteral("axisEditor"));
    start();
}

// The Z axis lives in the graph's 3D view and is read through resolvedView3D(), the others
// directly on the graph. The return after the switch covers a value outside the enum.
AxisSpec AxisEditor::current() const {
    const Graph graph = state_.graphBinding(graphID_).get();
    switch (axis_) {
        case Axis::x:
            return graph.xAxis;
        case Axis::y:
            return graph.yAxis;
        case Axis::y2:
            return graph.y2Axis;
        case Axis::z:
            return graph.resolvedView3D().zAxis;
    }
    return graph.xAxis;
}

void AxisEditor::write(const AxisSpec& axis) {
    const auto binding = state_.graphBinding(graphID_);
    Graph graph = binding.get();
    switch (axis_) {
        case Axis::x:
            graph.xAxis = axis;
            break;
        case Axis::y:
            graph.yAxis = axis;
            break;
        case Axis::y2:
            graph.y2Axis = axis;
            break;
        case Axis::z: {
            // Starts from the resolved view and swaps only its Z axis, so the other view settings
            // are kept. The whole view is then stored in the graph, even if the edit touched one
            // field.
            View3D view = graph.resolvedView3D();
            view.zAxis = axis;
            graph.view3D = view;
            break;
        }
    }
    binding.set(graph);
}

// If either end is missing, both are computed again, so a single stored end is replaced too. A
// data range of 20 to 70 gives a break from 40 to 50. Without a data range, min 0 and max 10 give
// 4 and 6, and min 5 with max 5 is widened to 5 to 6, giving 5.4 and 5.6. Ends that are both
// stored are left as they are.
AxisSpec AxisEditor::switchedBreak(AxisSpec axis, bool on, const std::optional<Range>& dataRange) {
    if (on && (!axis.breakFrom || !axis.breakTo)) {
        double lo = axis.min;
        double hi = std::max(axis.max, axis.min + 1);
        if (dataRange) std::tie(lo, hi) = *dataRange;
        axis.breakFrom = lo + 0.4 * (hi - lo);
        axis.breakTo = lo + 0.6 * (hi - lo);
    }
    axis.breakEnabled = on;
    return axis;
}

// Must run before the new axis is written: DrawnRange reads the graph from the binding, where auto
// scale is still on, and so returns the automatic range. With 0 to 1 stored and -2 to 12 drawn,
// switching off stores -2 and 12. If no range can be found, the stored min and max stay.
AxisSpec AxisEditor::switchedAutoScale(AxisSpec axis, bool on) const {
    // Switched off, the axis keeps showing what it showed: the range drawn until now becomes
    // From and To. Switched on, the stored range stays for the next time it is switched off.
    if (!on && axis.autoScale)
        if (const auto drawn = DrawnRange::of(state_.project(), state_.graphBinding(graphID_).get(), axis_))
            std::tie(axis.min, axis.max) = *drawn;
    axis.autoScale = on;
    return axis;
}

// Zero counts as bad along with negative values, since neither has a logarithm. A missing end does
// not count. The result is a key for loc(), not text to show directly.
const char* AxisEditor::breakCaptionKey(const AxisSpec& axis) {
    const bool bad = (axis.breakFrom && *axis.breakFrom <= 0) || (axis.breakTo && *axis.breakTo <= 0);
    if (axis.logScale && bad) return "On a log scale, both break values must be positive.";
    return "The range between From and To is skipped and marked with // on the axis.";
}

// One digit for each switch that build() tests when it adds rows: auto scale, auto step and break.
// An axis with both automatic settings on and no break gives "110". A new condition in build()
// needs its own digit here, or its rows would not follow the switch.
QString AxisEditor::shape() const {
    const AxisSpec axis = current();
    return QStringLiteral("%1%2%3").arg(axis.autoScale).arg(axis.autoStep).arg(axis.breakEnabled.value_or(false));
}

void AxisEditor::build(QVBoxLayout* column, Lang) {
    // Used only to decide which rows exist; the getters call current() again, so they show later
    // changes.
    const AxisSpec axis = current();
    // Returns a plain QWidget, so calls that need the control's own type have to be made before it
    // is named. The names must differ within the form because rebuild() gives the focus back by
    // name.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        return w;
    };

    QFormLayout* form = nullptr;
    column->addWidget(makeSection(header_, &form));
    form->addRow(
        loc("Axis Title"),
        named(fields_.text([this] { return QString::fromStdString(current().title); },
                           [this](const QString& t) { change([&](AxisSpec& a) { a.title = t.toStdString(); }); }),
              "axisTitle"));
    form->addRow(new RichTextHint(state_));

    column->addWidget(makeSection(loc("Scale"), &form));
    form->addRow(named(fields_.toggle(
                           loc("Auto Scale"), [this] { return current().autoScale; },
                           [this](bool on) { change([&](AxisSpec& a) { a = switchedAutoScale(a, on); }); }),
                       "autoScale"));
    // These fields show the range that switchedAutoScale() stored, or the previous one if none was
    // drawn.
    if (!axis.autoScale) {
        auto* from = named(fields_.number([this] { return current().min; },
                                          [this](double v) { change([&](AxisSpec& a) { a.min = v; }); }),
                           "from");
        auto* to = named(fields_.number([this] { return current().max; },
                                        [this](double v) { change([&](AxisSpec& a) { a.max = v; }); }),
                         "to");
        auto* labelled = new QWidget;
        auto* h = new QHBoxLayout(labelled);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(loc("From")));
        h->addWidget(from);
        h->addWidget(new QLabel(loc("To")));
        h->addWidget(to);
        form->addRow(labelled);
    }
    form->addRow(named(fields_.toggle(
                           loc("Auto Major Step"), [this] { return current().autoStep; },
                           [this](bool on) { change([&](AxisSpec& a) { a.autoStep = on; }); }),
                       "autoStep"));
    if (!axis.autoStep)
        form->addRow(loc("Major Step"),
                     named(fields_.number([this] { return current().step; },
                                          [this](double v) { change([&](AxisSpec& a) { a.step = v; }); }),
                           "majorStep"));
    // The clamp affects only what is shown: a stored count of 14 appears as 9 and stays 14 in the
    // document until the stepper writes a new value.
    const QString minorWord = loc("Minor Ticks");
    form->addRow(named(
        fields_.stepper(
            0, 9, 1,
            [minorWord](double v) { return Stepper::labelText(minorWord, std::to_string(static_cast<long long>(v))); },
            [this] { return double(std::clamp<std::int64_t>(current().minorCount, 0, 9)); },
            [this](double v) { change([&](AxisSpec& a) { a.minorCount = static_cast<std::int64_t>(v); }); }),
        "minorTicks"));
    form->addRow(named(fields_.toggle(
                           loc("Reverse"), [this] { return current().reversed; },
                           [this](bool on) { change([&](AxisSpec& a) { a.reversed = on; }); }),
                       "reverse"));
    form->addRow(named(fields_.toggle(
                           loc("Log Scale"), [this] { return current().logScale; },
                           [this](bool on) { change([&](AxisSpec& a) { a.logScale = on; }); }),
                       "logScale"));

    column->addWidget(makeSection(loc("Ticks and Grid"), &form));
    form->addRow(loc("Tick Direction"),
                 named(fields_.picker(
                           {{loc("In"), 1}, {loc("Out"), 0}}, [this] { return current().ticksInward ? 1 : 0; },
                           [this](int tag) { change([&](AxisSpec& a) { a.ticksInward = tag == 1; }); }),
                       "tickDirection"));
    form->addRow(named(fields_.toggle(
                           loc("Grid Lines"), [this] { return current().showGrid; },
                           [this](bool on) { change([&](AxisSpec& a) { a.showGrid = on; }); }),
                       "grid"));
    auto* custom = fields_.text([this] { return QString::fromStdString(current().customTicks.value_or("")); },
                                [this](const QString& t) {
                                    change([&](AxisSpec& a) {
                                        // Clearing the field removes the custom ticks altogether,
                                        // so an empty string is not stored.
                                        if (t.isEmpty())
                                            a.customTicks.reset();
                                        else
                                            a.customTicks = t.toStdString();
                                    });
                                });
    custom->setPlaceholderText(QStringLiteral("1:Pt/C; 2:Pd/C; 3:Ni"));
    form->addRow(loc("Custom tick labels"), named(custom, "customTicks"));
    form->addRow(makeCaption(
        loc("Value:label pairs separated by “;”, or just values (“0, 0.5, 1”). Labels can use rich text.")));
    // Stores true or nothing, so switching off leaves the flag absent rather than false.
    form->addRow(named(fields_.toggle(
                           loc("Hide tick labels and title"), [this] { return current().hidesLabels(); },
                           [this](bool on) {
                               change([&](AxisSpec& a) {
                                   if (on)
                                       a.labelsHidden = true;
                                   else
                                       a.labelsHidden.reset();
                               });
                           }),
                       "hideLabels"));

    // Rows for all axes must be added above this point, as a pane without a break ends here.
    if (!allowBreak_) return;
    column->addWidget(makeSection(loc("Axis Break"), &form));
    // Reads dataRange_ when the switch is used, not when the form is built, so a range handed in
    // by setDataRange() since then counts without a rebuild.
    form->addRow(named(fields_.toggle(
                           loc("Break the axis"), [this] { return current().breakEnabled.value_or(false); },
                           [this](bool on) { write(switchedBreak(current(), on, dataRange_)); }),
                       "breakAxis"));
    if (!axis.breakEnabled.value_or(false)) return;
    // A missing end is shown as 0 without being stored; typing in one field sets that end alone.
    auto* from = named(fields_.number([this] { return current().breakFrom.value_or(0); },
                                      [this](double v) { change([&](AxisSpec& a) { a.breakFrom = v; }); }),
                       "breakFrom");
    auto* to = named(fields_.number([this] { return current().breakTo.value_or(0); },
                                    [this](double v) { change([&](AxisSpec& a) { a.breakTo = v; }); }),
                     "breakTo");
    auto* ends = new QWidget;
    auto* h = new QHBoxLayout(ends);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(loc("From")));
    h->addWidget(from);
    h->addWidget(new QLabel(loc("To")));
    h->addWidget(to);
    form->addRow(ends);
    auto* caption = makeCaption(QString());
    caption->setObjectName(QStringLiteral("breakCaption"));
    form->addRow(caption);
    // The caption depends on the log switch and the break ends, which are not in shape(), so it
    // has to be set at every refill. It starts empty and gets its first text from the refresh that
    // rebuild() makes after build().
    fields_.onRefresh([this, caption] { caption->setText(loc(breakCaptionKey(current()))); });
}

}  // namespace lumetrax
