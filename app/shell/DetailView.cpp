// The detail area: routing and the wiring of the hosted views' callbacks.
#include "app/shell/DetailView.hpp"

#include <QVBoxLayout>

#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/localization/L10n.hpp"
#include "app/shell/FolderOverview.hpp"
#include "app/shell/GraphToolBar.hpp"
#include "app/shell/WelcomeView.hpp"
#include "app/shell/WorksheetGrid.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Shows one page at a time for the current selection and fills it from the application state. Each
// watched signal leads to refresh(), which asks route() for the kind of page, swaps the hosted
// widget only when that kind has changed, and then hands the page its current data. The worksheet,
// graph and layout views get callbacks that lead to the members further down; these change the
// state directly or through the services, and the state's signals bring the result back through
// refresh(). Graph and layout pages share one copy of the project, which is dropped when the
// project changes.
const Graph* findGraph(const Project& project, const Uuid& id) {
    for (const Graph& graph : project.graphs)
        if (graph.id == id) return &graph;
    return nullptr;
}

// Gives null both for an unknown id and for a project whose optional list of layouts is absent.
// The result points into the project's own list, so it must not be held across a change of the
// document.
const FigureLayout* findLayout(const Project& project, const Uuid& id) {
    if (!project.layouts) return nullptr;
    for (const FigureLayout& layout : *project.layouts)
        if (layout.id == id) return &layout;
    return nullptr;
}

}  // namespace

DetailView::DetailView(AppState& state, ShellServices services, QWidget* parent)
    : QStackedWidget(parent), state_(state), services_(std::move(services)) {
    setObjectName("detail");
    // Connected first: the views refreshed after a change must get the new document.
    connect(&state_, &AppState::projectChanged, this, [this] { snapshot_.reset(); });
    // One slot serves all these signals because refresh() reads everything it shows from the state
    // again and need not know what changed.
    const auto watch = [this](auto signal) { connect(&state_, signal, this, &DetailView::refresh); };
    watch(&AppState::selectionDidChange);
    watch(&AppState::projectChanged);
    watch(&AppState::graphTargetChanged);
    watch(&AppState::graphToolChanged);
    watch(&AppState::rangeSelectionChanged);
    watch(&AppState::anchorGraphIDChanged);
    watch(&AppState::baselineAnchorsChanged);
    watch(&AppState::selectedLayoutCellChanged);
    watch(&AppState::languageChanged);
    // Builds the page first, so that refresh() finds the right kind in place and only has to fill
    // it.
    replacePage(route(state_));
    refresh();
}

// Decides the page from the state alone. A worksheet, graph or layout whose id is no longer in the
// project leads to the welcome page, so those three page kinds are returned only when the item can
// be found. The pointer dereferences in refresh() rest on this.
DetailView::Page DetailView::route(const AppState& state) {
    const auto& selection = state.selection();
    if (!selection) return Page::welcome;
    const Project& project = state.project();
    return std::visit(
        [&project](const auto& item) -> Page {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, sidebar::Worksheet>) {
                return project.worksheet(item.id) ? Page::worksheet : Page::welcome;
            } else if constexpr (std::is_same_v<Item, sidebar::Graph>) {
                return findGraph(project, item.id) ? Page::graph : Page::welcome;
            } else if constexpr (std::is_same_v<Item, sidebar::Layout>) {
                return findLayout(project, item.id) ? Page::layout : Page::welcome;
            } else {
                // Every other kind of selection lands here, and its id is not looked up in the
                // project as the three above are.
                return Page::folder;
            }
        },
        *selection);
}

// Each of these accessors gives null unless its page is the current one; on a graph page, for
// example, worksheetGrid() is null while graphToolBar() and graphCanvas() are both set. Callers
// should not keep the pointers, since a change of page deletes the widgets.
WelcomeView* DetailView::welcomeView() const { return page_ == Page::welcome ? welcome_ : nullptr; }
WorksheetGrid* DetailView::worksheetGrid() const { return page_ == Page::worksheet ? grid_ : nullptr; }
GraphToolBar* DetailView::graphToolBar() const { return page_ == Page::graph ? toolBar_ : nullptr; }
GraphCanvas* DetailView::graphCanvas() const { return page_ == Page::graph ? canvas_ : nullptr; }
LayoutCanvas* DetailView::layoutCanvas() const { return page_ == Page::layout ? layoutCanvas_ : nullptr; }
FolderOverview* DetailView::folderOverview() const { return page_ == Page::folder ? folder_ : nullptr; }

void DetailView::refresh() {
    const Page page = route(state_);
    // Compares kinds, not items: going from one graph to another keeps the tool bar and canvas and
    // only gives them new content, while going from a graph to a worksheet builds a new page.
    if (page != page_ || !hosted_) replacePage(page);
    const Project& project = state_.project();
    switch (page_) {
    case Page::welcome: welcome_->refresh(); break;
    // The item is looked up a second time without a null check. That holds because route() has
    // just found it in the same project, with the page now set to match; nothing that changes the
    // state may come between the two.
    case Page::worksheet: showWorksheet(*project.worksheet(itemID(*state_.selection()))); break;
    case Page::graph: showGraph(*findGraph(project, itemID(*state_.selection()))); break;
    case Page::layout: showLayout(*findLayout(project, itemID(*state_.selection()))); break;
    case Page::folder: folder_->setFolderID(itemID(*state_.selection())); break;
    }
}

// Copies the whole project on first need and then gives out the same copy until projectChanged
// resets it, so a change of tool or highlight costs no new copy. A view that still holds an older
// copy keeps it alive through the shared pointer, and no later edit alters it.
std::shared_ptr<const Project> DetailView::projectSnapshot() {
    if (!snapshot_) snapshot_ = std::make_shared<const Project>(state_.project());
    return snapshot_;
}

void DetailView::replacePage(Page page) {
    if (hosted_) {
        // A callback of the old view may be running right now (a double click that opens another
        // item): the view goes once control is back in the event loop.
        removeWidget(hosted_);
        // Leaving the stack does not delete the view, which stays a child of this widget, so it
        // has to be disposed of here. For a graph page the hosted widget is the wrapper, and its
        // tool bar and canvas are deleted with it.
        hosted_->hide();
        hosted_->deleteLater();
    }
    // All are cleared before the new page is made, so none is left pointing at a widget that is
    // waiting to be deleted; the switch then sets only those of the new page.
    welcome_ = nullptr;
    grid_ = nullptr;
    toolBar_ = nullptr;
    canvas_ = nullptr;
    layoutCanvas_ = nullptr;
    folder_ = nullptr;
    page_ = page;
    switch (page) {
    case Page::welcome: hosted_ = welcome_ = new WelcomeView(state_, this); break;
    case Page::worksheet: hosted_ = grid_ = new WorksheetGrid(this); break;
    case Page::graph: {
        // This page consists of two widgets, so a plain wrapper becomes the hosted one and owns
        // both through the parent argument.
        auto* stack = new QWidget(this);
        stack->setObjectName("graphPage");
        auto* column = new QVBoxLayout(stack);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        toolBar_ = new GraphToolBar(state_, stack);
        toolBar_->setActions({services_.rescale, services_.unmaskAll});
        canvas_ = new GraphCanvas(stack);
        canvas_->setWorkerDrawing(PageDrawing::paintWait);
        column->addWidget(toolBar_);  // the full width: the tools stay put as the controls after them change
        column->addWidget(canvas_, 1);
        hosted_ = stack;
        break;
    }
    case Page::layout:
        hosted_ = layoutCanvas_ = new LayoutCanvas(this);
        layoutCanvas_->setWorkerDrawing(PageDrawing::paintWait);
        break;
    case Page::folder: hosted_ = folder_ = new FolderOverview(state_, this); break;
    }
    addWidget(hosted_);
    setCurrentWidget(hosted_);
}

// The hosted views call their callbacks from their own value, which the first state change of a
// callback replaces: each callback is therefore one call of a member with its own copies, and
// nothing runs in the callback after it.

void DetailView::showWorksheet(const Worksheet& worksheet) {
    const Lang lang = state_.language().resolved();
    WorksheetGridView view;
    view.worksheet = worksheet;
    view.headerLabels = {L10n::text("Long Name", lang), L10n::text("Units", lang), L10n::text("Comments", lang)};
    // Copied out because the callback outlives this call, while the worksheet reference leads into
    // the project and may not. It also ties an edit to the worksheet the view was filled with, not
    // to whatever is selected when the edit arrives.
    const Uuid worksheetID = worksheet.id;
    view.onEdit = [this, worksheetID](std::int64_t row, std::int64_t column, const QString& text) {
        editCell(worksheetID, row, column, text);
    };
    view.onSelectColumns = [this](const std::vector<Uuid>& columnIDs) { selectColumns(columnIDs); };
    grid_->setView(std::move(view));
}

void DetailView::showGraph(const Graph& graph) {
    toolBar_->setGraph(graph);
    const Uuid graphID = graph.id;
    GraphCanvasView view;
    view.graph = graph;
    view.project = projectSnapshot();
    view.highlight = state_.graphTarget();
    // A 3D page turns with the pointer whatever tool is chosen.
    view.tool = graph.is3D() ? GraphTool::pointer : state_.graphTool();
    // The state has one range selection and one set of anchors for all graphs, each marked with
    // its graph's id. Both are passed on only when that id matches, so a range picked on one graph
    // is not drawn over another.
    if (const auto& range = state_.rangeSelection(); range && range->graphID == graphID)
        view.rangeOverlay = ClosedRange{range->lo, range->hi};
    if (state_.anchorGraphID() == std::optional<Uuid>(graphID)) view.anchors = state_.baselineAnchors();

    view.onSelect = [this](const GraphTarget& target, bool doubleClick) { selectTarget(target, doubleClick); };
    view.onAnnotationMove = [this, graphID](const Annotation& annotation) { moveAnnotation(graphID, annotation); };
    view.onLegendDrag = [this, graphID](double x, double y) { dragLegend(graphID, x, y); };
    view.onRotate3D = [this, graphID](double azimuth, double elevation) { rotate(graphID, azimuth, elevation); };
    view.onSetRanges = [this, graphID](std::optional<ClosedRange> x, std::optional<ClosedRange> y,
                                       std::optional<ClosedRange> y2) { setRanges(graphID, x, y, y2); };
    view.onRange = [this, graphID](std::optional<ClosedRange> range) { pickRange(graphID, range); };
    view.onMask = [this](const std::vector<PointRef>& points) { toggleMask(points); };
    view.onAnchor = [this, graphID](double x, bool option, double tolerance) {
        placeAnchor(graphID, x, option, tolerance);
    };
    canvas_->setView(std::move(view));
}

// Works as showGraph() does, but the callbacks name a cell or item by its index, which has meaning
// only together with the layout id captured beside it.
void DetailView::showLayout(const FigureLayout& layout) {
    const Uuid layoutID = layout.id;
    LayoutCanvasView view;
    view.layout = layout;
    view.project = projectSnapshot();
    view.selectedCell = state_.selectedLayoutCell();
    view.onSelectCell = [this, layoutID](std::optional<std::int64_t> index, bool doubleClick) {
        selectLayoutCell(layoutID, index, doubleClick);
    };
    view.onItemFrame = [this, layoutID](std::int64_t index, const QRectF& frame) { frameItem(layoutID, index, frame); };
    layoutCanvas_->setView(std::move(view));
}

void DetailView::editCell(Uuid worksheetID, std::int64_t row, std::int64_t column, QString text) {
    state_.editCell(worksheetID, row, column, text);
}

void DetailView::selectColumns(std::vector<Uuid> columnIDs) { state_.setSelectedColumnIDs(std::move(columnIDs)); }

void DetailView::selectTarget(GraphTarget target, bool doubleClick) {
    // The highlight is not set on the canvas here: it comes back from the state when
    // graphTargetChanged runs refresh().
    state_.setGraphTarget(std::move(target));
    // A double click opens a closed inspector; a single click never closes one.
    if (doubleClick && !state_.showInspector()) state_.setShowInspector(true);
}

void DetailView::moveAnnotation(Uuid graphID, Annotation annotation) {
    // The service functions may be left empty, and calling an empty std::function throws. The
    // check, repeated in the members below that use services, turns the gesture into no action
    // instead.
    if (services_.moveAnnotation) services_.moveAnnotation(state_, graphID, annotation);
}

void DetailView::dragLegend(Uuid graphID, double x, double y) {
    // Through the graph's binding, whose key makes one drag one undo step.
    const EditingBinding<Graph> binding = state_.graphBinding(graphID);
    // The binding takes whole graphs, so a copy is changed and written back. The position is set
    // along with the coordinates, replacing whatever placement the legend had before the drag.
    Graph edited = binding.get();
    edited.legend.position = LegendPosition::custom;
    edited.legend.customX = x;
    edited.legend.customY = y;
    binding.set(edited);
}

void DetailView::rotate(Uuid graphID, double azimuth, double elevation) {
    if (services_.rotate3D) services_.rotate3D(state_, graphID, azimuth, elevation);
}

void DetailView::setRanges(Uuid graphID, std::optional<ClosedRange> x, std::optional<ClosedRange> y,
                           std::optional<ClosedRange> y2) {
    if (services_.setAxisRanges) services_.setAxisRanges(state_, graphID, x, y, y2);
}

// Without a range the selection is cleared, whichever graph it belonged to. Otherwise the graph id
// is stored with the limits: 2 to 5 picked on graph A becomes {A, 2, 5}, which showGraph() draws
// only while A is shown.
void DetailView::pickRange(Uuid graphID, std::optional<ClosedRange> range) {
    if (!range) {
        state_.setRangeSelection(std::nullopt);
        return;
    }
    state_.setRangeSelection(RangeSelection{graphID, range->lo, range->hi});
}

// Takes no graph id, unlike its neighbours: the point references alone tell the service what to
// toggle.
void DetailView::toggleMask(std::vector<PointRef> points) {
    if (services_.toggleMask) services_.toggleMask(state_, points);
}

// The two branches use different arguments: removal goes by position and tolerance without naming
// the graph, while adding needs the graph id and ignores the tolerance.
void DetailView::placeAnchor(Uuid graphID, double x, bool option, double tolerance) {
    if (option) {
        if (services_.removeAnchor) services_.removeAnchor(state_, x, tolerance);
    } else if (services_.addAnchor) {
        services_.addAnchor(state_, x, graphID);
    }
}

void DetailView::frameItem(Uuid layoutID, std::int64_t index, QRectF frame) {
    // Only the four geometry fields are written, so the item's other contents stay as they are.
    // The function passed on holds its own copy of the rectangle.
    state_.updateLayoutItem(layoutID, index, [frame](LayoutItem& item) {
        item.x = frame.left();
        item.y = frame.top();
        item.width = frame.width();
        item.height = frame.height();
    });
}

void DetailView::selectLayoutCell(Uuid layoutID, std::optional<std::int64_t> index, bool doubleClick) {
    // A single click ends after this step. The cell is set before anything is opened, so a double
    // click also leaves it as the selected cell.
    state_.setSelectedLayoutCell(index);
    if (!doubleClick || !index) return;
    // Read again: the cell change above has rebuilt this page.
    const FigureLayout* layout = findLayout(state_.project(), layoutID);
    if (!layout) return;
    const std::int64_t i = *index;
    // The index counts in one of two lists: the items of a free-form layout or the panels of a
    // grid. An absent flag counts as a grid, and a free-form layout without an item list falls
    // through to the panels.
    if (layout->freeform.value_or(false) && layout->items) {
        const auto& items = *layout->items;
        // The index dates from when the view was filled, so it is checked against the list as it
        // is now: with three items, 0 to 2 open a graph and 3 does nothing.
        if (i >= 0 && i < static_cast<std::int64_t>(items.size()))
            state_.setSelection(sidebar::Graph{items[static_cast<std::size_t>(i)].graphID});
        // Leaves even when the index was out of range, so that an item index is never tried on the
        // panels.
        return;
    }
    if (i >= 0 && i < static_cast<std::int64_t>(layout->panels.size())) {
        // A panel may be empty; a double click on it selects the cell but opens no graph.
        if (const auto& panel = layout->panels[static_cast<std::size_t>(i)]) state_.setSelection(sidebar::Graph{*panel});
    }
}

}  // namespace lumetrax
