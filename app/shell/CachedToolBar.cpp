// The tool bar that draws its kept background while nothing that shows has changed.
#include "app/shell/CachedToolBar.hpp"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>

namespace lumetrax {

CachedToolBar::CachedToolBar(QWidget* parent) : QToolBar(parent) {}

bool CachedToolBar::mayBeExpanded() const {
    // The base class fills an expanded bar with the window colour first; only a bar whose items
    // overflow shows the extension button that expands it.
    const auto* extension = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    return extension && extension->isVisible();
}

void CachedToolBar::paintEvent(QPaintEvent* event) {
    if (isWindow() || mayBeExpanded()) {
        QToolBar::paintEvent(event);
        return;
    }
    QStyleOptionToolBar option;
    initStyleOption(&option);
    // Everything the style reads from the option, the style itself and the pixel ratio.
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quintptr(style()) << option.rect << qint32(option.state) << qint32(option.direction)
            << option.palette.cacheKey() << qint32(option.toolBarArea) << qint32(option.positionOfLine)
            << qint32(option.positionWithinLine) << qint32(option.features) << option.lineWidth
            << option.midLineWidth << option.fontMetrics.height() << devicePixelRatio();
    }
    kept_.paint(*this, std::move(key), [&](QPainter& painter) {
        // What the base class draws for a bar that is neither floating nor expanded.
        style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
        QStyleOptionToolBar handle = option;
        handle.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
        if (handle.rect.isValid()) style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &handle, &painter, this);
    });
}

}  // namespace lumetrax
