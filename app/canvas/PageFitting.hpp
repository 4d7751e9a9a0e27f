// PageFitting: how a page of a given size in centimetres sits in a view: its size in points (never
// below 2 cm a side), the scale that fits it into the view less a 24-point margin (never below
// 5 %), and the origin that centres it. Shared by the graph canvas and the layout canvas, which
// also share the backdrop drawing (under-page colour and the page's soft shadow).
#pragma once

#include <functional>

#include <QImage>
#include <QRectF>

#include "app/render/base/Geometry.hpp"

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

// The part of the fitted page that lies inside view bounds of the given size, in view points: a
// page larger than the view (kept large by the scale floor) shows only its middle. Never larger
// than the bounds; empty when no part of the page is inside them.
QRectF visiblePart(const PageFit& fit, Size bounds);

// A page image: the visible part of the page and where it goes in the view, in view points.
struct PageImage {
    QImage image;
    QRectF viewRect;
};

// The visible part of the fitted page in view bounds of the given size, drawn by draw (in page
// points) into a new white image at the fit's scale times the device pixel ratio. The image is
// never larger than the bounds at that ratio, however large the page, so a huge page costs no
// more memory than a small one. An empty visible part still runs draw (on a one-pixel image), so
// that what the drawing reports, such as the hit map, is always made.
PageImage pageImage(const PageFit& fit, Size bounds, double devicePixelRatio,
                    const std::function<void(DrawingContext&)>& draw);

}  // namespace PageFitting
}  // namespace lumetrax
