/*
 * Lays widgets out in a row that breaks into further lines when the width runs out.
 * heightForWidth() and setGeometry() both go through arrange(), the first to measure and the
 * second to place, so the height promised to the parent layout comes from the same line breaks as
 * the final positions. sizeHint() asks for a single line, while minimumSize() accepts the width of
 * the widest item's minimum. Hidden widgets make their items empty and take no room.
 */
#include "app/inspectors/WrapRow.hpp"

#include <algorithm>
#include <vector>

#include <QStyle>
#include <QWidget>

namespace lumetrax {

WrapRow::WrapRow(QWidget* parent) : QLayout(parent) {}

// The layout owns its items but not the widgets they wrap, which belong to their parent widget.
// takeAt() removes the item before it is deleted and returns null once the list is empty, which
// ends the loop.
WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

QWidget* WrapRow::of(std::initializer_list<QWidget*> widgets) {
    auto* holder = new QWidget;
    auto* row = new WrapRow(holder);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) row->addWidget(w);
    return holder;
}

void WrapRow::addItem(QLayoutItem* item) {
    items_.append(item);
}

int WrapRow::count() const {
    return static_cast<int>(items_.size());
}

// An index out of range must give null, since Qt walks a layout's items by counting up until it
// gets one.
QLayoutItem* WrapRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrapRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrapRow::expandingDirections() const {
    return {};
}

bool WrapRow::hasHeightForWidth() const {
    return true;
}

int WrapRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapRow::minimumSize() const {
    // One control a line at the narrowest.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapRow::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The gap precedes every item after the first: widths of 40 and 60 with a gap of 6 give
        // 106.
        width += (width > 0 ? gap() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRow::gap() const {
    // A negative spacing means that none was set, so the style decides, or 6 pixels where the
    // layout has no parent widget.
    if (spacing() >= 0) return spacing();
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int WrapRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // At least one pixel, so that a width smaller than the margins still gives a usable limit.
    const int available = std::max(area.width(), 1);
    int y = area.y();
    std::size_t start = 0;
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    while (start < shown.size()) {
        // The items of this line: as many as fit, and at least one.
        std::size_t end = start;
        int used = 0;
        int lineHeight = 0;
        while (end < shown.size()) {
            // An item wider than the area is narrowed to it instead of running past the edge.
            const int width = std::min(shown[end]->sizeHint().width(), available);
            const int next = used + (end > start ? gap() : 0) + width;
            // The first item of a line is accepted whatever its width, so each pass of the outer
            // loop moves on and the loop ends.
            if (end > start && next > available) break;
            used = next;
            lineHeight = std::max(lineHeight, shown[end]->sizeHint().height());
            ++end;
        }
        if (place) {
            int growing = 0;
            for (std::size_t i = start; i < end; ++i)
                growing +=
                    (shown[i]->widget() && shown[i]->widget()->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag)
                        ? 1
                        : 0;
            const int spare = std::max(available - used, 0);
            int x = area.x();
            int given = 0;
            for (std::size_t i = start; i < end; ++i) {
                QLayoutItem* item = shown[i];
                int width = std::min(item->sizeHint().width(), available);
                const bool grows =
                    item->widget() && item->widget()->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
                if (grows && growing > 0) {
                    // Taking differences of running totals hands out every pixel despite integer
                    // division: 10 spare pixels among three growing items give 3, 3 and 4.
                    const int share = spare * (given + 1) / growing - spare * given / growing;
                    width += share;
                    ++given;
                }
                item->setGeometry(QRect(x, y, width, lineHeight));
                x += width + gap();
            }
        }
        // The gap is added between lines, not after the last one.
        y += lineHeight + (end < shown.size() ? gap() : 0);
        start = end;
    }
    // The lines were measured inside the margins, so these are added back. With no visible items
    // the height is the margins alone.
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}

}  // namespace lumetrax
