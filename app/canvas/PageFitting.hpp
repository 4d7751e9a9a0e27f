// PageFitting: how a page of a given size in centimetres sits in a view: its size in points (never
// below 2 cm a side), the scale that fits it into the view less a 24-point margin (never below
// 5 %), and the origin that centres it. Shared by the graph canvas and the layout canvas, which
// also share the backdrop drawing (under-page colour and the page's soft shadow).
#pragma once

#include <functional>

#include <QImage>
#include <QRectF>

#include "app/render/Geometry.hpp"

class QPainter;

namespace lumetrax {

class DrawingContext;

struct PageFit {
    Size page;         // page size in points
    Point origin;      // view point of the page's top-left corner
    double scale = 1;  // view points per page point

    // View point v to page point (v - origin) / scale, and back.
    Point toPage(Point view) const { return {(view.x - origin.x) / scale, (view.y - origin.y) / scale}; }
    Point toView(Point page) const { return {origin.x + page.x * scale, origin.y + page.y * scale}; }
    QRectF pageRectInView() const { return {origin.x, origin.y, page.width * scale, page.height * scale}; }
};

namespace PageFitting {

inline constexpr double inset = 24;  // view points kept free around the page
inline constexpr double minimumScale = 0.05;
inline constexpr double minimumCM = 2;

// max(cm, 2) / 2.54 × 72 in each direction.
Size pageSize(double widthCM, double heightCM);

// The fit of a page into view bounds of the given size (points).
PageFit fit(Size bounds, double widthCM, double heightCM);

// Fills the bounds with the under-page colour and draws the white page with its shadow (offset
// (0, 2), blur 10, black at alpha 0.25).
void drawBackdrop(QPainter& painter, const QRectF& bounds, const PageFit& fit);

// The fitted page drawn by draw (in page points) into a new white image of the page's size at the
// fit's scale times the device pixel ratio. Each side is bounded to 16384 pixels, so that a page
// kept large by the scale floor in a huge view cannot exhaust memory.
QImage pageImage(const PageFit& fit, double devicePixelRatio, const std::function<void(DrawingContext&)>& draw);

}  // namespace PageFitting
}  // namespace lumetrax
