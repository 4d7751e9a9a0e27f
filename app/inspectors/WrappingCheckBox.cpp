/*
 * Draws and measures a check box whose text may take several lines. The size methods give the
 * layout a narrow minimum width and the height the wrapped text needs at a given width;
 * paintEvent() then draws the indicator and the text itself within the size received. Measuring
 * and painting share textOffset() for the left edge of the text, so a change there moves both
 * together.
 */
#include "app/inspectors/WrappingCheckBox.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace lumetrax {

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
// Narrowest text column: about ten average characters.
constexpr int minimumTextCharacters = 10;

}  // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy = sizePolicy();
    // Preferred allows the layout to go below the one-line width, down to minimumSizeHint().
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::textOffset() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QRect WrappingCheckBox::textRect(int width, int height) const {
    // The width never falls below 1, even when the box is narrower than its indicator.
    return {textOffset(), 0, std::max(width - textOffset(), 1), height};
}

QSize WrappingCheckBox::minimumSizeHint() const {
    const int narrowest = textOffset() + fontMetrics().averageCharWidth() * minimumTextCharacters;
    // A short text asks for no more than its one-line width: with an offset of 20 and characters
    // of 7 pixels the limit is 90, but a box that needs 60 reports 60.
    return {std::min(narrowest, QCheckBox::sizeHint().width()), heightForWidth(narrowest)};
}

bool WrappingCheckBox::hasHeightForWidth() const {
    return true;
}

int WrappingCheckBox::heightForWidth(int width) const {
    // The great height only keeps the room from limiting the text; the width decides the wrapping.
    const QRect room(0, 0, std::max(width - textOffset(), 1), 100000);
    const int textHeight = fontMetrics().boundingRect(room, textFlags, text()).height();
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // The result is at least the height of the indicator and of an ordinary check box, so one-line
    // boxes keep their usual height.
    return std::max({textHeight, indicator, QCheckBox::sizeHint().height()});
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The indicator, centred on the first line.
    QStyleOptionButton indicator = option;
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Limited to the widget's height for very low boxes. With a font height of 16 the line is 18,
    // and an indicator of 14 starts at 2.
    const int firstLine = std::min(height(), fontMetrics().height() + 2);
    indicator.rect = QRect(0, (firstLine - indicatorHeight) / 2,
                           style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this), indicatorHeight);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    const QRect text = textRect(width(), height());
    // Aligned to the top, so the first line stays beside the indicator however many lines follow.
    painter.drawItemText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, option.palette,
                         isEnabled(), option.text, QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = text.adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace lumetrax
