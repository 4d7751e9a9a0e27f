// LayoutCanvas: the interactive view of one page layout in the detail area. LayoutCanvasView is
// what the detail area hands it: the layout, the project, the selected cell or item, and the
// callbacks for picking a cell or item and for moving or resizing a freely placed item.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QRectF>
#include <QWidget>

#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

struct LayoutCanvasView {
    FigureLayout layout;
    Project project;
    std::optional<std::int64_t> selectedCell;

    // A click on a cell (grid page) or item (free page), none on empty page; the flag tells a
    // double click.
    std::function<void(std::optional<std::int64_t> index, bool doubleClick)> onSelectCell;
    // An item dragged or resized: its new frame in centimetres from the page's top-left corner.
    std::function<void(std::int64_t index, const QRectF& frameCM)> onItemFrame;
};

class LayoutCanvas : public QWidget {
    Q_OBJECT
public:
    explicit LayoutCanvas(QWidget* parent = nullptr);

    void setView(LayoutCanvasView view);
    const LayoutCanvasView& view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutCanvasView view_;
};

}  // namespace lumetrax
