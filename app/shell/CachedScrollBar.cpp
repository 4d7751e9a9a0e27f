// The scroll bar that draws its kept picture while nothing that shows has changed.
#include "app/shell/CachedScrollBar.hpp"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace lumetrax {

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void CachedScrollBar::paintEvent(QPaintEvent* event) {
    // Under the pointer or with a button down the bar shows a hovered or pressed part, which
    // only the base class knows: it draws those states itself.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    // Everything the style reads from the option, the style itself and the pixel ratio.
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quintptr(style()) << option.rect << qint32(option.state) << qint32(option.direction)
            << option.palette.cacheKey() << qint32(option.orientation) << option.minimum << option.maximum
            << option.sliderPosition << option.sliderValue << option.singleStep << option.pageStep << option.upsideDown
            << qint32(option.subControls) << qint32(option.activeSubControls) << option.fontMetrics.height()
            << devicePixelRatio();
    }
    kept_.paint(*this, std::move(key), [&](QPainter& painter) {
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    });
}

}  // namespace lumetrax
