/*
 * Turns a symbol name into an icon that is drawn as vectors each time it is painted. icon() finds
 * the name in a fixed list and wraps the matching Glyph in a GlyphEngine, which the QIcon then
 * owns. When Qt asks for a picture, the engine picks the colour from the application palette, maps
 * a 16-unit square onto the target and calls draw(). The coordinates in draw() and its helpers are
 * therefore grid units, not pixels.
 */
#include "app/shell/ToolGlyphs.hpp"

#include <algorithm>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace lumetrax::ToolGlyphs {

namespace {

// A new value needs a case in draw() and a row in icon(); without the case its icon would be
// blank.
enum class Glyph { pointer, zoomIn, pan, reader, range, mask, anchor, rescale, rotate };

// Each glyph is drawn on a 16 × 16 grid; the painter is scaled to the size asked for.
void drawMagnifier(QPainter& p) {
    // The lens reaches from 2 to 11 on both axes. The handle starts at (10, 10), about 4.95 from
    // the centre and so just outside the radius of 4.5.
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    QPen handle = p.pen();
    handle.setWidthF(handle.widthF() * 1.6);
    // The thicker pen (1.3 × 1.6 = 2.08) is for the handle alone; restoring the old one lets the
    // callers draw their marks inside the lens with the normal line.
    p.save();
    p.setPen(handle);
    p.drawLine(QPointF(10, 10), QPointF(14.2, 14.2));
    p.restore();
}

// An arrow head at tip, pointing along (dx, dy), a unit direction.
void drawHead(QPainter& p, QPointF tip, double dx, double dy, double size = 2.4) {
    // Both strokes run from the tip to points size behind it and size to either side, at 45° to
    // the direction. Tip (8, 1.5) pointing up (0, -1) with size 2.4 gives the ends (10.4, 3.9) and
    // (5.6, 3.9).
    const QPointF back(tip.x() - dx * size, tip.y() - dy * size);
    const QPointF side(-dy * size, dx * size);
    p.drawLine(tip, back + side);
    p.drawLine(tip, back - side);
}

void draw(QPainter& p, Glyph glyph, const QColor& color) {
    // The width is in grid units and grows with the painter's scale: 1.3 pixels at size 16, 2.6 at
    // size 32.
    QPen pen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case Glyph::pointer: {
            const QPointF arrow[] = {{4, 1.5},     {4, 13},    {6.9, 10.4}, {8.9, 14.6},
                                     {10.7, 13.7}, {8.8, 9.6}, {12.6, 9.4}};
            p.setBrush(color);
            p.drawPolygon(arrow, 7);
            break;
        }
        case Glyph::zoomIn:
            drawMagnifier(p);
            p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
            p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
            break;
        case Glyph::pan:
            p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
            p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
            drawHead(p, {8, 1.5}, 0, -1);
            drawHead(p, {8, 14.5}, 0, 1);
            drawHead(p, {1.5, 8}, -1, 0);
            drawHead(p, {14.5, 8}, 1, 0);
            break;
        case Glyph::reader:
            p.drawEllipse(QPointF(8, 8), 5, 5);
            p.drawLine(QPointF(8, 1), QPointF(8, 5));
            p.drawLine(QPointF(8, 11), QPointF(8, 15));
            p.drawLine(QPointF(1, 8), QPointF(5, 8));
            p.drawLine(QPointF(11, 8), QPointF(15, 8));
            // Set after the ring is drawn, so that the centre dot is filled and the ring stays
            // hollow.
            p.setBrush(color);
            p.drawEllipse(QPointF(8, 8), 0.9, 0.9);
            break;
        case Glyph::range:
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
            p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
            drawHead(p, {4.5, 8}, -1, 0, 2);
            drawHead(p, {11.5, 8}, 1, 0, 2);
            break;
        case Glyph::mask: {
            // A quadratic curve goes halfway towards its control point: with ends at y = 8 and the
            // control at 1.5, the upper lid peaks at 4.75, and the lower one mirrors it at 11.25.
            // That leaves room for the pupil, which spans 6 to 10.
            QPainterPath eye(QPointF(1.5, 8));
            eye.quadTo(QPointF(8, 1.5), QPointF(14.5, 8));
            eye.quadTo(QPointF(8, 14.5), QPointF(1.5, 8));
            p.drawPath(eye);
            p.drawEllipse(QPointF(8, 8), 2, 2);
            p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
            break;
        }
        case Glyph::anchor:
            p.drawEllipse(QRectF(2.5, 11.5, 11, 3.5));
            // The stem joins the underside of the pin's head (centre 5, radius 3) to about the
            // middle of the base ellipse.
            p.drawLine(QPointF(8, 8), QPointF(8, 13.2));
            p.setBrush(color);
            p.drawEllipse(QPointF(8, 5), 3, 3);
            break;
        case Glyph::rotate: {
            // A cube with an arrow turning around it.
            const QPointF front[] = {{5, 7}, {10, 7}, {10, 12}, {5, 12}};
            p.drawPolygon(front, 4);
            p.drawPolyline(QPolygonF({{5, 7}, {7, 5}, {12, 5}, {12, 10}, {10, 12}}));
            p.drawLine(QPointF(10, 7), QPointF(12, 5));
            // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock: it
            // starts at 200° and sweeps 250°, ending at the top (450° = 90°).
            p.drawArc(QRectF(1.5, 1.5, 13, 13), 200 * 16, 250 * 16);
            drawHead(p, {2.4, 10.4}, -0.34, 0.94, 1.8);
            break;
        }
        case Glyph::rescale:
            drawMagnifier(p);
            p.drawLine(QPointF(4.6, 4.6), QPointF(8.4, 8.4));
            // 0.7071 is 1/√2, which keeps the diagonal a unit vector as drawHead() expects. The
            // strokes of these heads come out horizontal and vertical.
            drawHead(p, {4.6, 4.6}, -0.7071, -0.7071, 1.6);
            drawHead(p, {8.4, 8.4}, 0.7071, 0.7071, 1.6);
            break;
    }
}

class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(Glyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The palette is read at each paint instead of being stored, so a changed text colour
        // shows the next time the icon is painted. Modes other than Disabled share one colour.
        const QPalette palette = QApplication::palette();
        const QColor color =
            palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const double side = std::min(rect.width(), rect.height());
        // Centres the square in the rectangle: 24 × 16 gives side 16 and a shift of 4 to the
        // right. The shift comes before the scaling, which would otherwise multiply it too.
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16, side / 16);
        draw(*painter, glyph_, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, so it is cleared before the glyph is painted over
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphEngine(glyph_); }

private:
    Glyph glyph_;
};

}  // namespace

// Names are compared exactly, case included. Each match makes a new engine, and the QIcon takes
// ownership of it.
QIcon icon(const QString& name) {
    static const struct {
        const char* name;
        Glyph glyph;
    } glyphs[] = {
        {"cursorarrow", Glyph::pointer},
        {"plus.magnifyingglass", Glyph::zoomIn},
        {"hand.draw", Glyph::pan},
        {"scope", Glyph::reader},
        {"arrow.left.and.right.square", Glyph::range},
        {"eye.slash", Glyph::mask},
        {"mappin.and.ellipse", Glyph::anchor},
        {"arrow.up.left.and.down.right.magnifyingglass", Glyph::rescale},
        {"rotate.3d", Glyph::rotate},
    };
    for (const auto& entry : glyphs)
        if (name == QLatin1String(entry.name)) return QIcon(new GlyphEngine(entry.glyph));
    return {};
}

}  // namespace lumetrax::ToolGlyphs
