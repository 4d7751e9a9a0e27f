// DetailView: the content column of the main window. It shows the view of the selected item
// (the worksheet grid, the graph tool bar above the graph canvas, the layout canvas, the folder
// overview) or the welcome page when nothing, or an item that no longer exists, is selected. It
// keeps no state of its own: it routes, hands each hosted view its inputs, and turns each of their
// callbacks into exactly one AppState change or action. A hosted view stays while the kind of the
// selection stays and is handed the new item; only a change of kind replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QRectF>

#include <QStackedWidget>

#include "app/shell/ShellServices.hpp"
#include "app/state/GraphTarget.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

class AppState;
class FolderOverview;
class GraphCanvas;
class GraphToolBar;
class LayoutCanvas;
class WelcomeView;
class WorksheetGrid;

class DetailView : public QStackedWidget {
    Q_OBJECT
public:
    enum class Page { welcome, worksheet, graph, layout, folder };

    DetailView(AppState& state, ShellServices services, QWidget* parent = nullptr);

    // The page the current selection routes to.
    static Page route(const AppState& state);

    Page page() const { return page_; }
    // The hosted view of the current page; none on the other pages.
    WelcomeView* welcomeView() const;
    WorksheetGrid* worksheetGrid() const;
    GraphToolBar* graphToolBar() const;
    GraphCanvas* graphCanvas() const;
    LayoutCanvas* layoutCanvas() const;
    FolderOverview* folderOverview() const;

    // Routes again and hands the hosted view its inputs; the state's signals call it.
    void refresh();

private:
    void replacePage(Page page);
    // The document as an immutable snapshot that the canvases and their caches share: made at the
    // first request after each change of the document, so that no view holds a copy of its own.
    std::shared_ptr<const Project> projectSnapshot();
    void showWorksheet(const Worksheet& worksheet);
    void showGraph(const Graph& graph);
    void showLayout(const FigureLayout& layout);
    // What the hosted views' callbacks do, each taking its own copies.
    void editCell(Uuid worksheetID, std::int64_t row, std::int64_t column, QString text);
    void selectColumns(std::vector<Uuid> columnIDs);
    void selectTarget(GraphTarget target, bool doubleClick);
    void moveAnnotation(Uuid graphID, Annotation annotation);
    void dragLegend(Uuid graphID, double x, double y);
    void rotate(Uuid graphID, double azimuth, double elevation);
    void setRanges(Uuid graphID, std::optional<ClosedRange> x, std::optional<ClosedRange> y,
                   std::optional<ClosedRange> y2);
    void pickRange(Uuid graphID, std::optional<ClosedRange> range);
    void toggleMask(std::vector<PointRef> points);
    void placeAnchor(Uuid graphID, double x, bool option, double tolerance);
    void frameItem(Uuid layoutID, std::int64_t index, QRectF frame);
    void selectLayoutCell(Uuid layoutID, std::optional<std::int64_t> index, bool doubleClick);

    AppState& state_;
    ShellServices services_;
    Page page_ = Page::welcome;
    QWidget* hosted_ = nullptr;
    WelcomeView* welcome_ = nullptr;
    WorksheetGrid* grid_ = nullptr;
    GraphToolBar* toolBar_ = nullptr;
    GraphCanvas* canvas_ = nullptr;
    LayoutCanvas* layoutCanvas_ = nullptr;
    FolderOverview* folder_ = nullptr;
    std::shared_ptr<const Project> snapshot_;  // none after a change until asked for
};

}  // namespace lumetrax
