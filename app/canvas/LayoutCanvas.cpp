// The layout canvas: for now the page's background; the page drawing and the mouse handling
// build on the inputs and callbacks declared with it.
#include "app/canvas/LayoutCanvas.hpp"

#include <QPainter>

namespace lumetrax {

LayoutCanvas::LayoutCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("layoutCanvas");
    setMinimumSize(200, 150);
}

void LayoutCanvas::setView(LayoutCanvasView view) {
    view_ = std::move(view);
    update();
}

void LayoutCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace lumetrax
