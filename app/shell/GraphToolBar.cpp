// The graph tool bar's widgets, their texts in the interface language and their enabled rules.
#include "app/shell/GraphToolBar.hpp"

#include <algorithm>

#include <QButtonGroup>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/localization/L10n.hpp"
#include "app/menus/KeyMap.hpp"
#include "app/shell/ElidedLabel.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

namespace {

// Builds the row of controls above a graph and keeps it in step with the state. The constructor
// creates the controls of all tools once; refresh() then sets texts, checks, enabled flags and
// visibility from the state and the bar's copy of the graph. Clicks do not touch the widgets: they
// change the state or call an action, and the state's signals lead back to refresh(). The table
// below drives both the creation of the tool buttons and their later updates, and the bar's size
// is fixed by its widest and tallest controls, not by the chosen tool.
struct ToolInfo {
    GraphTool tool;
    const char* symbol;
    // An English text that serves as the translation key; refresh() translates it and adapts the
    // key symbols to the platform.
    const char* hint;
};

// The order here is the order of the buttons. A tool without an entry gets no button.
constexpr ToolInfo toolInfo[] = {
    {GraphTool::pointer, "cursorarrow", "Select (click) and edit (double-click)"},
    {GraphTool::zoom, "plus.magnifyingglass", "Zoom: drag a rectangle; click to zoom in, ⌥-click to zoom out"},
    {GraphTool::pan, "hand.draw", "Pan: drag to move the view"},
    {GraphTool::reader, "scope", "Data reader: shows the nearest data point"},
    {GraphTool::range, "arrow.left.and.right.square", "Select an X range for analysis and fitting"},
    {GraphTool::mask, "eye.slash", "Mask points: click a point or drag a rectangle (again to unmask)"},
    {GraphTool::anchor, "mappin.and.ellipse", "Baseline anchors: click to add, ⌥-click to remove"},
};

// Shrinks the label's font to 85 percent and returns the same pointer in its own type, so that an
// ElidedLabel can be wrapped where it is created.
template <class Label = QLabel>
Label* caption(Label* label) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

}  // namespace

GraphToolBar::GraphToolBar(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("graphToolBar");
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(10, 5, 10, 5);

    rotateSymbol_ = new QLabel(this);
    rotateSymbol_->setObjectName("rotateSymbol");
    rotateSymbol_->setPixmap(SymbolImage::icon("rotate.3d").pixmap(14, 14));
    row->addWidget(rotateSymbol_);
    rotateHint_ = caption(new ElidedLabel(this));
    rotateHint_->setObjectName("rotateHint");
    rotateHint_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(rotateHint_);

    // The tool buttons share one parent widget, so a 3D graph hides them all with a single call.
    picker_ = new QWidget(this);
    auto* pickerRow = new QHBoxLayout(picker_);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    tools_ = new QButtonGroup(this);
    tools_->setExclusive(true);
    for (const ToolInfo& info : toolInfo) {
        auto* button = new QToolButton(picker_);
        button->setObjectName(QString("tool.") + QString::fromUtf8(enumString(info.tool).data()));
        button->setIcon(SymbolImage::icon(info.symbol));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The tool's enum value is the button's ID: the click handler casts it back and refresh()
        // finds the button by it.
        tools_->addButton(button, static_cast<int>(info.tool));
        pickerRow->addWidget(button);
    }
    // idClicked comes from clicks and not from setChecked(), so refresh() can check a button
    // without writing to the state again.
    connect(tools_, &QButtonGroup::idClicked, this,
            [this](int id) { state_.setGraphTool(static_cast<GraphTool>(id)); });
    row->addWidget(picker_);

    rescale_ = new QToolButton(this);
    rescale_->setObjectName("rescale");
    rescale_->setIcon(SymbolImage::icon("arrow.up.left.and.down.right.magnifyingglass"));
    rescale_->setAutoRaise(true);
    connect(rescale_, &QToolButton::clicked, this, [this] {
        // The action may be unset, and then the click does nothing. The graph's ID is read at the
        // click, so it is that of the graph last set.
        if (actions_.rescale) actions_.rescale(state_, graph_.id);
    });
    row->addWidget(rescale_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);
    divider_ = divider;

    rangeReadout_ = caption(new ElidedLabel(this));
    rangeReadout_->setObjectName("rangeReadout");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Takes the size that caption() has already reduced, so this must come after it; the
    // fixed-pitch font alone would bring its own size.
    mono.setPointSizeF(rangeReadout_->font().pointSizeF());
    rangeReadout_->setFont(mono);
    row->addWidget(rangeReadout_);
    clearRange_ = new QPushButton(this);
    clearRange_->setObjectName("clearRange");
    connect(clearRange_, &QPushButton::clicked, this, [this] { state_.setRangeSelection(std::nullopt); });
    row->addWidget(clearRange_);
    analyzeRange_ = new QToolButton(this);
    analyzeRange_->setObjectName("analyzeRange");
    analyzeRange_->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty; refresh() fills it in the current language.
    analyzeRange_->setMenu(new QMenu(analyzeRange_));
    row->addWidget(analyzeRange_);

    maskCount_ = caption(new QLabel(this));
    maskCount_->setObjectName("maskCount");
    row->addWidget(maskCount_);
    unmaskAll_ = new QPushButton(this);
    unmaskAll_->setObjectName("unmaskAll");
    connect(unmaskAll_, &QPushButton::clicked, this, [this] {
        if (actions_.unmaskAll) actions_.unmaskAll(state_, graph_.id);
    });
    row->addWidget(unmaskAll_);

    anchorCount_ = caption(new QLabel(this));
    anchorCount_->setObjectName("anchorCount");
    row->addWidget(anchorCount_);
    baseline_ = new QPushButton(this);
    baseline_->setObjectName("baselineFromAnchors");
    connect(baseline_, &QPushButton::clicked, this, [this] {
        // The preset goes first, so that whatever reacts to the request already finds it in the
        // state.
        state_.setAnalysisPreset(AnalysisPreset::anchors);
        state_.setAnalysisRequest(AnalysisOp::baseline);
    });
    row->addWidget(baseline_);
    clearAnchors_ = new QPushButton(this);
    clearAnchors_->setObjectName("clearAnchors");
    connect(clearAnchors_, &QPushButton::clicked, this, [this] { state_.setBaselineAnchors({}); });
    row->addWidget(clearAnchors_);

    // The instruction has the rest of the row, cut short when it is too long for it: a long hint
    // neither moves the tools nor widens the bar, and so never the window around it.
    auto* instructionPlace = new QWidget(this);
    instructionPlace->setObjectName("instructionPlace");
    auto* place = new QHBoxLayout(instructionPlace);
    place->setContentsMargins(0, 0, 0, 0);
    instruction_ = caption(new ElidedLabel(instructionPlace));
    instruction_->setObjectName("instruction");
    instruction_->setForegroundRole(QPalette::PlaceholderText);
    place->addWidget(instruction_);
    // The place carries the stretch, not the label: refresh() hides the label when there is no
    // instruction, and the place still takes the spare width, keeping the controls together at the
    // leading edge.
    row->addWidget(instructionPlace, 1);

    // The signals in this list must all have the same type, or the list's type cannot be deduced;
    // one with other parameters needs its own connect().
    for (auto signal :
         {&AppState::graphToolChanged, &AppState::rangeSelectionChanged, &AppState::baselineAnchorsChanged,
          &AppState::anchorGraphIDChanged, &AppState::languageChanged, &AppState::projectChanged})
        connect(&state_, signal, this, &GraphToolBar::refresh);
    refresh();
}

// Adds up what each tool's controls need, whether shown or not, and takes the largest sum. If the
// lead needs 200 and the range, mask and anchor controls 260, 180 and 300, the result is 20
// (margins) + 200 + 8 (gap) + 300 = 528. The rotate hint and the instruction are left out because
// they can shrink to nothing.
int GraphToolBar::widestToolWidth() const {
    // Relies on the constructor having installed a QHBoxLayout; another kind of layout would make
    // this cast invalid.
    const int gap = static_cast<const QHBoxLayout*>(layout())->spacing();
    const QMargins margins = layout()->contentsMargins();
    const auto hint = [](const QWidget* w) { return w->sizeHint().width(); };
    // Measures a sample text instead of the label's present one, so the width does not change with
    // the numbers shown.
    const auto textWidth = [](const QLabel* label, const QString& text) {
        return label->fontMetrics().horizontalAdvance(text) + 2 * label->margin();
    };
    const Lang lang = state_.language().resolved();
    auto tr = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };
    // Counts and ranges measured at a size they seldom pass; a longer read-out is cut short.
    const int range = textWidth(rangeReadout_, QStringLiteral("X: 0.123456 – 0.123456")) + gap + hint(clearRange_) +
                      gap + hint(analyzeRange_);
    const int mask = textWidth(maskCount_, L10n::format(tr("%d masked points"), {99999})) + gap + hint(unmaskAll_);
    const int anchor = textWidth(anchorCount_, L10n::format(tr("%d anchor points"), {99999})) + gap +
                       hint(baseline_) + gap + hint(clearAnchors_);
    // The picker and the rotate symbol are never shown together, so the wider one stands for both.
    const int lead = std::max(hint(picker_), hint(rotateSymbol_)) + gap + hint(rescale_) + gap + hint(divider_);
    return margins.left() + margins.right() + lead + gap + std::max({range, mask, anchor});
}

// Keeps a copy, so a change to the graph itself reaches the bar only when the graph is handed over
// again.
void GraphToolBar::setGraph(const Graph& graph) {
    graph_ = graph;
    refresh();
}

// Sets everything anew on each call, so it may run at any time and in any number. It only reads
// the state; writing to it here would bring the signals back into this method.
void GraphToolBar::refresh() {
    const Lang lang = state_.language().resolved();
    auto tr = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };
    const bool is3D = graph_.is3D();
    const GraphTool tool = state_.graphTool();

    rotateHint_->setText(tr("Drag in the graph to rotate it. The Z range and view angles are on the Page panel."));
    rotateHint_->setVisible(is3D);
    rotateSymbol_->setVisible(is3D);
    picker_->setVisible(!is3D);
    for (const ToolInfo& info : toolInfo) {
        QAbstractButton* button = tools_->button(static_cast<int>(info.tool));
        button->setToolTip(KeyMap::platformText(tr(info.hint)));
        // The group is exclusive, so checking the current tool's button unchecks the previous one.
        button->setChecked(info.tool == tool);
    }
    rescale_->setToolTip(KeyMap::platformText(tr("Rescale to show all data (⌘R)")));

    const auto& range = state_.rangeSelection();
    // The state holds one range with the graph it belongs to. A range on another graph counts as
    // none here, and the bar then asks the user to select one.
    const bool rangeOfThisGraph = range && range->graphID == graph_.id;
    // Anchors of another graph likewise count as zero, as they do when no anchor graph is set.
    const std::size_t anchors =
        state_.anchorGraphID() == std::optional<Uuid>(graph_.id) ? state_.baselineAnchors().size() : 0;
    const std::int64_t masked = state_.maskedCount(graph_.id);

    const GraphTool shown = is3D ? GraphTool::pointer : tool;  // no tool controls on a 3D graph
    QString instruction;
    if (shown == GraphTool::zoom)
        instruction = KeyMap::platformText(
            tr("Drag a rectangle to zoom; click to zoom in, ⌥-click to zoom out; pinch on the trackpad works "
               "with every tool."));
    else if (shown == GraphTool::reader)
        instruction = tr("Move the mouse over the graph; click to copy the values.");
    else if (shown == GraphTool::range && !rangeOfThisGraph)
        instruction = tr("Drag across the graph to select an X range.");
    instruction_->setText(instruction);
    instruction_->setVisible(!instruction.isEmpty());

    const bool showRange = shown == GraphTool::range && rangeOfThisGraph;
    // showRange implies that a range exists, so reading it is valid here. Six significant digits
    // are shown: 0.12345678 becomes 0.123457 and 1234567 becomes 1.23457e+06.
    if (showRange)
        rangeReadout_->setText(QString::fromStdString("X: " + CFormat::format("%.6g", range->lo) + " – " +
                                                      CFormat::format("%.6g", range->hi)));
    // The tool tip gives the whole range when the label has to cut it.
    rangeReadout_->setToolTip(showRange ? rangeReadout_->text() : QString());
    rangeReadout_->setVisible(showRange);
    clearRange_->setText(tr("Clear"));
    clearRange_->setVisible(showRange);
    analyzeRange_->setText(tr("Analyze Range"));
    analyzeRange_->setVisible(showRange);
    QMenu* menu = analyzeRange_->menu();
    // Clearing deletes the old actions, which the menu owns; without it each refresh would append
    // the five entries again.
    menu->clear();
    // The inner function holds its own copy of the operation, because it runs long after this
    // helper has gone.
    auto request = [this](AnalysisOp op) { return [this, op] { state_.setAnalysisRequest(op); }; };
    menu->addAction(tr("Curve Fitting…"), this, request(AnalysisOp::fit));
    menu->addAction(tr("Nonlinear Curve Fit…"), this, [this] { state_.setShowNonlinearFit(true); });
    menu->addAction(tr("Multi-Peak Fit…"), this, request(AnalysisOp::multiPeakFit));
    menu->addAction(tr("Find Peaks…"), this, request(AnalysisOp::findPeaks));
    menu->addAction(tr("Integrate"), this, request(AnalysisOp::integrate));

    const bool showMask = shown == GraphTool::mask;
    maskCount_->setText(L10n::format(tr("%d masked points"), {masked}));
    maskCount_->setVisible(showMask);
    unmaskAll_->setText(tr("Unmask All"));
    unmaskAll_->setEnabled(masked > 0);
    unmaskAll_->setVisible(showMask);

    const bool showAnchors = shown == GraphTool::anchor;
    anchorCount_->setText(L10n::format(tr("%d anchor points"), {static_cast<int>(anchors)}));
    anchorCount_->setVisible(showAnchors);
    baseline_->setText(tr("Baseline from Anchors…"));
    // One anchor is enough for Clear but not for a baseline: with a single anchor only Clear is
    // enabled, with two both are.
    baseline_->setEnabled(anchors >= 2);
    baseline_->setVisible(showAnchors);
    clearAnchors_->setText(tr("Clear"));
    clearAnchors_->setEnabled(anchors >= 1);
    clearAnchors_->setVisible(showAnchors);

    // As wide as the tool with the widest controls needs, whichever tool is chosen: choosing
    // another never widens the bar and so never moves the columns beside it. As high as the
    // tallest control of any tool, so that the canvas below stays where it was.
    setMinimumWidth(widestToolWidth());
    // Measured last, because the size hints depend on the texts set above. Only direct children
    // are asked, as the picker and the instruction's place answer for what they contain. A tallest
    // child of 24 gives a bar of 24 + 5 + 5 = 34.
    int height = 0;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        height = std::max(height, child->sizeHint().height());
    const QMargins margins = layout()->contentsMargins();
    setFixedHeight(height + margins.top() + margins.bottom());
}

}  // namespace lumetrax
