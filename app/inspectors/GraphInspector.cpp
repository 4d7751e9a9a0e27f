// The graph inspector: element picker, editor by target, picker entries and data extents.
#include "app/inspectors/GraphInspector.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/inspectors/AnnotationEditor.hpp"
#include "app/inspectors/AxisEditor.hpp"
#include "app/inspectors/GraphTitleEditor.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/inspectors/PageEditor.hpp"
#include "app/inspectors/PlotEditor.hpp"
#include "app/state/AppState.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

// Keeps an element picker and a single editor widget in step with the state's graph target. A
// choice in the picker just sets the target; the state's signals lead back to refresh(), which
// fills the picker first and then keeps or replaces the editor. The rows of the picker and
// entries_ share their indexes, so both are rebuilt together. editorKey_ records what the present
// editor was made for, and as long as the key stays equal the widget lives on and at most receives
// a new data extent.
QString loc(const char* english, Lang lang) {
    return L10n::text(QString::fromUtf8(english), lang);
}

}  // namespace

// Members are initialised in the order the header declares them, so top_ exists before the label,
// picker and tip that take it as parent. slot_ is made in the body and has to stand before
// refresh(), which puts the first editor into it.
GraphInspector::GraphInspector(AppState& state, Uuid graphID, QWidget* parent)
    : QWidget(parent),
      state_(state),
      graphID_(graphID),
      top_(new QGroupBox(this)),
      editLabel_(new QLabel(top_)),
      picker_(makePicker(top_)),
      tip_(makeCaption(QString(), top_)) {
    setObjectName(QStringLiteral("graphInspector"));
    picker_->setObjectName(QStringLiteral("elementPicker"));
    tip_->setObjectName(QStringLiteral("pickerTip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout(top_);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(editLabel_, picker_);
    form->addRow(tip_);
    column->addWidget(top_);
    slot_ = new QVBoxLayout;
    slot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(slot_, 1);

    // activated comes from a choice by the user, not from setCurrentIndex(), so fillPicker()
    // cannot set the target by selecting a row. The index is checked against entries_, which holds
    // the target belonging to each row.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && std::size_t(index) < entries_.size()) state_.setGraphTarget(entries_[std::size_t(index)].target);
    });
    // The three signals can share one slot because refresh() works everything out anew from the
    // state and changes little when nothing differs.
    connect(&state_, &AppState::projectChanged, this, &GraphInspector::refresh);
    connect(&state_, &AppState::graphTargetChanged, this, &GraphInspector::refresh);
    connect(&state_, &AppState::languageChanged, this, &GraphInspector::refresh);
    refresh();
}

QString GraphInspector::plotName(const Project& project, const PlotSpec& plot) {
    if (!plot.legendName.empty()) return QString::fromStdString(RichText::plain(plot.legendName));
    const std::optional<Column> column = project.column(plot.worksheetID, plot.yColumnID);
    if (!column) return QStringLiteral("?");
    return QString::fromStdString(RichText::plain(column->legendText()));
}

// The optional axes stand between the Y axis and the legend, so a row number does not identify an
// element; the target in the entry does. A flat graph with one curve, no right axis and no
// annotations gives six entries; switching the right axis on and adding an arrow makes eight.
std::vector<GraphInspector::Entry> GraphInspector::entries(const Project& project, const Graph& graph, Lang lang) {
    std::vector<Entry> out;
    out.push_back({loc("Page", lang), target::Page{}});
    out.push_back({loc("Title", lang), target::Title{}});
    out.push_back({loc("X Axis", lang), target::XAxis{}});
    out.push_back({loc("Y Axis", lang), target::YAxis{}});
    if (graph.useY2) out.push_back({loc("Right Y Axis", lang), target::Y2Axis{}});
    // One 3D curve among flat ones is enough to offer the Z axis.
    if (std::any_of(graph.plots.begin(), graph.plots.end(), [](const PlotSpec& p) { return is3D(p.kind); }))
        out.push_back({loc("Z Axis", lang), target::ZAxis{}});
    out.push_back({loc("Legend", lang), target::Legend{}});
    const QString curve = loc("Curve", lang) + QStringLiteral(": ");
    for (const PlotSpec& plot : graph.plots) out.push_back({curve + plotName(project, plot), target::Plot{plot.id}});
    if (graph.annotations) {
        // Indexed by the numeric value of the annotation's kind: the order must follow the enum,
        // and a new kind needs its string here as well. The strings are also the keys handed to
        // the translation.
        static const char* kinds[] = {"Text", "Arrow", "Vertical Line", "Horizontal Line"};
        for (const Annotation& a : *graph.annotations) {
            const std::string text = RichText::plain(a.text);
            out.push_back({loc(kinds[static_cast<int>(a.kind)], lang) + QStringLiteral(": ") +
                               (text.empty() ? QStringLiteral("—") : QString::fromStdString(text)),
                           target::Annotation{a.id}});
        }
    }
    return out;
}

// The flag right matters just for Y values; with x set, every curve counts whichever side it is
// drawn on.
std::optional<GraphInspector::Range> GraphInspector::dataRange(const Project& project, const Graph& graph, bool x,
                                                               bool right) {
    if (graph.plots.empty()) return std::nullopt;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const PlotSpec& plot : graph.plots) {
        // Without a right axis all curves belong to the left one, even those still marked
        // onRightAxis: the left extent then covers them and the right extent is none.
        const bool counts = x || (graph.useY2 ? plot.onRightAxis == right : !right);
        if (!counts) continue;
        const Series series = project.series(plot.worksheetID, plot.xColumnID, plot.yColumnID, plot.errorColumnID,
                                             plot.xErrorColumnID, false);
        // Infinities and NaN are passed over, since one infinite value would stretch the extent
        // without end. Y values 2, NaN and 5 on a curve with offsetY 10 give 12 to 15.
        auto take = [&](double v) {
            if (!std::isfinite(v)) return;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        };
        if (x)
            for (double v : series.x) take(v);
        else
            for (double v : series.y) take(v + plot.offsetY);
    }
    // Covers both cases without an extent: with no finite value lo is still plus infinity and hi
    // minus infinity, and with a single distinct value the two are equal.
    if (!(lo < hi)) return std::nullopt;
    return Range{lo, hi};
}

void GraphInspector::refresh() {
    const Lang lang = state_.language().resolved();
    top_->setTitle(QString());
    editLabel_->setText(loc("Edit", lang));
    tip_->setText(loc("Tip: click an element in the graph to select it; double-click to edit.", lang));
    fillPicker();
    showEditor();
}

// Finds the row by comparing targets, so the selection follows its element when rows are added or
// removed before it.
void GraphInspector::fillPicker() {
    const Graph graph = state_.graphBinding(graphID_).get();
    std::vector<Entry> now = entries(state_.project(), graph, state_.language().resolved());
    const QSignalBlocker quiet(picker_);
    // The rows are rebuilt just when a label or target differs, as after a rename or a change of
    // language. Other project changes leave the list alone.
    if (now != entries_) {
        entries_ = std::move(now);
        picker_->clear();
        // The row shows a shortened label, while entries_ keeps the full one. Comparing full
        // labels above notices a change even in the part that is cut off.
        for (const Entry& e : entries_) picker_->addItem(pickerText(e.label));
    }
    // Stays -1 when the target has no entry, for example a curve that was deleted; the picker then
    // shows no selection instead of a wrong one.
    int chosen = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].target == state_.graphTarget()) chosen = static_cast<int>(i);
    picker_->setCurrentIndex(chosen);
}

// Joins the kind of target, the id of the curve or annotation, and the language. Two curves share
// the same kind, so without the id a switch between them would keep the first one's editor. Any
// further value passed to an editor's constructor and not updated later belongs in this key.
QString GraphInspector::editorKey() const {
    const GraphTarget& target = state_.graphTarget();
    QString key = QString::number(target.index());
    // The plot editor receives useY2 when it is made, so switching the right axis on or off has to
    // change the key and bring a new editor.
    if (const auto* plot = std::get_if<target::Plot>(&target))
        key += QString::fromStdString(plot->id.string()) +
               (state_.graphBinding(graphID_).get().useY2 ? QStringLiteral("+y2") : QString());
    if (const auto* note = std::get_if<target::Annotation>(&target))
        key += QString::fromStdString(note->id.string());
    // The axis editor's header is handed over already translated.
    key += QStringLiteral("|") + QString::number(static_cast<int>(state_.language().resolved()));
    return key;
}

std::optional<GraphInspector::Range> GraphInspector::axisRange() const {
    const GraphTarget& target = state_.graphTarget();
    // The Z axis is handed no extent.
    if (!std::holds_alternative<target::XAxis>(target) && !std::holds_alternative<target::YAxis>(target) &&
        !std::holds_alternative<target::Y2Axis>(target))
        return std::nullopt;
    // For the X axis both questions are answered here: x is true, right is false and goes unused.
    const bool x = std::holds_alternative<target::XAxis>(target);
    const bool right = std::holds_alternative<target::Y2Axis>(target);
    return dataRange(state_.project(), state_.graphBinding(graphID_).get(), x, right);
}

// Either keeps the present editor or replaces it. The key decides, so an edit that changes the
// graph but not the key leaves the widget in place, along with its focus and any text half typed.
void GraphInspector::showEditor() {
    const QString key = editorKey();
    if (key == editorKey_ && editor_) {
        // The data may have changed under the same axis.
        if (axisEditor_) axisEditor_->setDataRange(axisRange());
        return;
    }
    if (editor_) {
        // A control of the old editor may be the one whose signal led here.
        slot_->removeWidget(editor_);
        // deleteLater() takes effect only once control is back in the event loop; hidden now, the
        // old editor does not show beside the new one until then.
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
        // Points to the same widget as editor_ when an axis is being edited, so both are cleared
        // together; otherwise the next refresh could hand an extent to a deleted editor.
        axisEditor_ = nullptr;
    }
    editorKey_ = key;
    const Lang lang = state_.language().resolved();
    // A copy, not a reference: the plot and note pointers taken from it below stay valid even if
    // the state's target changes meanwhile.
    const GraphTarget target = state_.graphTarget();
    // Stores the new editor in axisEditor_ too, which is how later refreshes find it to pass on a
    // changed extent. The other editors leave that pointer null.
    auto axis = [&](AxisEditor::Axis which, const char* header, bool withRange) {
        axisEditor_ = new AxisEditor(state_, graphID_, which, loc(header, lang),
                                     withRange ? axisRange() : std::nullopt, which != AxisEditor::Axis::z);
        return axisEditor_;
    };
    if (std::holds_alternative<target::Page>(target))
        editor_ = new PageEditor(state_, graphID_);
    else if (std::holds_alternative<target::Title>(target))
        editor_ = new GraphTitleEditor(state_, graphID_);
    else if (std::holds_alternative<target::XAxis>(target))
        editor_ = axis(AxisEditor::Axis::x, "X Axis", true);
    else if (std::holds_alternative<target::YAxis>(target))
        editor_ = axis(AxisEditor::Axis::y, "Y Axis", true);
    else if (std::holds_alternative<target::Y2Axis>(target))
        editor_ = axis(AxisEditor::Axis::y2, "Right Y Axis", true);
    else if (std::holds_alternative<target::ZAxis>(target)) {
        // Made without an extent, in agreement with axisRange(), which returns none for this
        // target on later refreshes.
        editor_ = axis(AxisEditor::Axis::z, "Z Axis", false);
    } else if (std::holds_alternative<target::Legend>(target))
        editor_ = new LegendEditor(state_, graphID_);
    else if (const auto* plot = std::get_if<target::Plot>(&target))
        editor_ = new PlotEditor(state_, graphID_, plot->id, state_.graphBinding(graphID_).get().useY2);
    else if (const auto* note = std::get_if<target::Annotation>(&target))
        editor_ = new AnnotationEditor(state_, graphID_, note->id);
    // A target that matches no branch leaves editor_ null; the key alone does not count as a match
    // above, so the next refresh tries again.
    if (editor_) {
        slot_->addWidget(editor_);
        // Shown and laid out now, as a pane builds its form: the inspector is never laid out
        // without an editor, so that what stays in place stays under the pointer.
        editor_->show();
        layout()->activate();
    }
}

}  // namespace lumetrax
