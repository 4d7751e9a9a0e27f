// CanvasPens: the colours and pens the canvases draw their overlays with, in screen points: the
// desktop's accent and label colours and dashed or solid pens whose dash lengths are given in
// points rather than in pen widths.
#pragma once

#include <QColor>
#include <QList>
#include <QPen>

#include <initializer_list>

namespace lumetrax::CanvasPens {

// The role of the desktop's accent colour.
inline QColor accentColor() {
    return QColor(0, 122, 255);
}

// The role of the desktop's tertiary label colour: faint black.
inline QColor tertiaryLabelColor() {
    return QColor(0, 0, 0, 66);
}

inline QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A pen of `width` screen points dashed in screen points: QPen counts dash lengths in pen widths.
inline QPen dashedPen(const QColor& color, double width, std::initializer_list<double> dashes) {
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    QList<qreal> pattern;
    for (double d : dashes) pattern << d / width;
    pen.setDashPattern(pattern);
    return pen;
}

inline QPen solidPen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

}  // namespace lumetrax::CanvasPens
