// The graph canvas: for now the page's background; the page drawing and the mouse tools build on
// the inputs and callbacks declared with it.
#include "app/canvas/GraphCanvas.hpp"

#include <QPainter>

namespace lumetrax {

GraphCanvas::GraphCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("graphCanvas");
    setMinimumSize(200, 150);
}

void GraphCanvas::setView(GraphCanvasView view) {
    view_ = std::move(view);
    update();
}

void GraphCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace lumetrax
