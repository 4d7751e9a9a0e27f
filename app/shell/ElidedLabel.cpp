// A label cut at its end.
#include "app/shell/ElidedLabel.hpp"

#include <algorithm>

#include <QPainter>
#include <QStyle>

namespace lumetrax {

// Draws one line of plain text cut to the current width; isElided() and paintEvent() measure the
// same text() against the same contentsRect(), so both agree on when it is cut.
ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // A negative width, possible when the margins exceed the label, counts as zero.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(area.width(), 0));
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

}  // namespace lumetrax
