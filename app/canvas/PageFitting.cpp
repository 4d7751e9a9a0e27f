// Page fitting and the page backdrop shared by the canvases.
#include "app/canvas/PageFitting.hpp"

#include <cairo.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/render/output/CairoContext.hpp"

namespace lumetrax::PageFitting {

Size pageSize(double widthCM, double heightCM) {
    // A NaN size reads as the minimum rather than poisoning the scale.
    auto points = [](double cm) { return (std::isnan(cm) ? minimumCM : std::max(cm, minimumCM)) / 2.54 * 72; };
    return {points(widthCM), points(heightCM)};
}

PageFit fit(Size bounds, double widthCM, double heightCM) {
    PageFit result;
    result.page = pageSize(widthCM, heightCM);
    const double availableWidth = bounds.width - 2 * inset;
    const double availableHeight = bounds.height - 2 * inset;
    double scale = std::min(availableHeight / result.page.height, availableWidth / result.page.width);
    if (!std::isfinite(scale)) scale = minimumScale;
    result.scale = std::max(scale, minimumScale);
    result.origin = {(bounds.width - result.page.width * result.scale) / 2,
                     (bounds.height - result.page.height * result.scale) / 2};
    return result;
}

namespace {

// The under-page colour: a mid grey, the role the desktop's page-behind-a-page colour plays.
const QColor underPageColor(0x9a, 0x9a, 0x9e);

// A soft shadow the shape of a rectangle: the blur is approximated by stacked translucent rounded
// rectangles whose alphas add up to the shadow's alpha near the edge and fade over the radius.
void drawShadow(QPainter& painter, const QRectF& rect, double blur, double alpha) {
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = 8;
    for (int i = steps; i >= 1; --i) {
        const double grow = blur * i / steps / 2;
        QPainterPath path;
        path.addRoundedRect(rect.adjusted(-grow, -grow, grow, grow), grow, grow);
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(255 * alpha / steps))));
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace

void drawBackdrop(QPainter& painter, const QRectF& bounds, const PageFit& fit) {
    painter.fillRect(bounds, underPageColor);
    const QRectF page = fit.pageRectInView();
    drawShadow(painter, page.translated(0, 2), 10, 0.25);
    painter.fillRect(page, Qt::white);
}

QRectF visiblePart(const PageFit& fit, Size bounds) {
    // Written so that a page whose size or origin is not finite (a side of 1e308 cm overflows to
    // infinity in points) still gives a part inside the bounds instead of NaN.
    auto span = [](double origin, double length, double bound) {
        const double end = origin + length;
        const double lo = origin > 0 ? origin : 0;
        const double hi = end < bound ? end : bound;
        return std::pair{lo, hi > lo ? hi : lo};
    };
    const auto [left, right] = span(fit.origin.x, fit.page.width * fit.scale, bounds.width);
    const auto [top, bottom] = span(fit.origin.y, fit.page.height * fit.scale, bounds.height);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

PageImage pageImage(const PageFit& fit, Size bounds, double devicePixelRatio,
                    const std::function<void(DrawingContext&)>& draw) {
    const QRectF part = visiblePart(fit, bounds);
    const double pixelScale = fit.scale * devicePixelRatio;
    // The part is within the bounds; the cap only guards against absurd view sizes.
    auto pixels = [&](double points) {
        const double n = std::ceil(points * devicePixelRatio);
        return static_cast<int>(n >= 1 ? std::min(n, 16384.0) : 1.0);
    };
    const int width = pixels(part.width());
    const int height = pixels(part.height());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // cairo's ARGB32 is native-endian premultiplied ARGB, the layout of Qt's ARGB32_Premultiplied.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, width, height,
                                                                   static_cast<int>(image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    // The page's corner relative to the image's, in pixels: zero when the whole page is in view.
    const double dx = (fit.origin.x - part.left()) * devicePixelRatio;
    const double dy = (fit.origin.y - part.top()) * devicePixelRatio;
    if (std::isfinite(dx) && std::isfinite(dy)) cairo_translate(cr, dx, dy);
    cairo_scale(cr, pixelScale, pixelScale);
    try {
        CairoContext context(cr);
        context.setDrawsForScreen(true);
        draw(context);
    } catch (...) {
        // A drawing stopped half-way (nobody waits for it any more) leaves nothing behind.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    image.setDevicePixelRatio(devicePixelRatio);
    return {std::move(image), QRectF(part.topLeft(), QSizeF(width / devicePixelRatio, height / devicePixelRatio))};
}

}  // namespace lumetrax::PageFitting
