// A label cut at its head.
#include "app/shell/HeadElidedLabel.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QResizeEvent>

namespace lumetrax {

// Keeps the full text apart from the shortened one on display and cuts it anew when the text is
// set or the label is resized. The size hint is measured on the full text, so a label already cut
// still asks for the room to show everything.
HeadElidedLabel::HeadElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void HeadElidedLabel::setFullText(const QString& text) {
    full_ = text;
    // The hint depends on full_, so the layout has to ask for it again.
    updateGeometry();
    elide();
}

QSize HeadElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(full_) + m.left() + m.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize HeadElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void HeadElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void HeadElidedLabel::elide() {
    setText(fontMetrics().elidedText(full_, Qt::ElideLeft, std::max(contentsRect().width(), 0)));
}

}  // namespace lumetrax
