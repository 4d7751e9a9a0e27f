// The annotations of a graph: texts, arrows and vertical or horizontal guide lines placed in the
// data coordinates of the X and left Y axes, each with the rectangle a click selects it by, and
// where their labels stand (texts a legend keeps clear of). An annotation that cannot be placed
// draws nothing and cannot be clicked.
#include <cmath>

#include "app/render/graph/placement/PageBounds.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

namespace {

// The smallest rectangle that holds both, including whatever space lies between them.
Rect united(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Both annotationLabels and drawAnnotations go through here, so the boxes reported for labels
// match the texts drawn as long as both pass the same layout and page size. The offset is a share
// of the label's own size, added to the anchor.
std::optional<PlotRenderer::AnnotationLabel> PlotRenderer::annotationLabel(const Annotation& a, const Layout& l,
                                                                          Size page) const {
    if (a.text.empty()) return std::nullopt;
    const Rect& rect = l.plot;
    // Always the left Y axis, also on graphs with a right one.
    const Mapper& mx = l.maps[0];
    const Mapper& my = l.maps[1];
    Font font = l.baseFont;
    font.size = PageBounds::drawn(l.fontSize * a.fontScale, page);
    AnnotationLabel label;
    label.text = attributed(a.text, font, Color::fromRGBA(a.color), texts());
    label.size = texts().size(label.text);
    switch (a.kind) {
        case AnnotationKind::text: {
            // Only the mapping decides here: unlike the guide lines below, a text is not tested
            // against the plot frame.
            const std::optional<double> px = mx.map(a.x), py = my.map(a.y);
            if (!px || !py) return std::nullopt;
            label.anchor = {*px, *py};
            // The text starts at the point and is centred on its height: a 40 by 10 label anchored
            // at (100, 50) covers x 100 to 140 and y 45 to 55.
            label.offset = {0, -0.5};
            return label;
        }
        case AnnotationKind::arrow: {
            const std::optional<double> x1 = mx.map(a.x), y1 = my.map(a.y);
            const std::optional<double> x2 = mx.map(a.x2), y2 = my.map(a.y2);
            if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
            // Beside the tail, on the side away from the head.
            const bool headLeft = *x2 < *x1;
            // With the tail at x 100 and the head at 60, the label starts at 103 and runs right;
            // with the head at 160 it ends at 97. A vertical arrow counts as not pointing left, so
            // its label stands on the left.
            label.anchor = {headLeft ? *x1 + 3 : *x1 - 3, *y1};
            label.offset = {headLeft ? 0.0 : -1.0, -0.5};
            return label;
        }
        case AnnotationKind::verticalLine: {
            const std::optional<double> px = mx.map(a.x);
            // The same test as in drawAnnotations, so a label is never reported for a guide line
            // that is not drawn. Keep the two in step.
            if (!px || !withinFrame(*px, rect.minX(), rect.maxX())) return std::nullopt;
            label.anchor = {*px + 3, rect.minY() + 3};
            label.offset = {0, 0};
            return label;
        }
        case AnnotationKind::horizontalLine: {
            const std::optional<double> py = my.map(a.y);
            if (!py || !withinFrame(*py, rect.minY(), rect.maxY())) return std::nullopt;
            // The anchor is the label's bottom right corner: for a line at y 80 and a right plot
            // edge at 300, a 40 by 10 label covers x 257 to 297 and y 68 to 78.
            label.anchor = {rect.maxX() - 3, *py - 2};
            label.offset = {-1, -1};
            return label;
        }
    }
    return std::nullopt;
}

// Annotations without a label are skipped, so an index into the result does not match one into the
// annotation list.
std::vector<Rect> PlotRenderer::annotationLabels(const Layout& l, Size page) const {
    std::vector<Rect> boxes;
    if (!graph.annotations) return boxes;
    for (const Annotation& a : *graph.annotations)
        if (const std::optional<AnnotationLabel> label = annotationLabel(a, l, page)) boxes.push_back(label->box());
    return boxes;
}

void PlotRenderer::drawAnnotations(Pass& pass, DrawingContext& ctx) const {
    if (!graph.annotations) return;
    const Layout& l = pass.layout;
    const Rect& rect = l.plot;
    // Always the left Y axis, also on graphs with a right one.
    const Mapper& mx = l.maps[0];
    const Mapper& my = l.maps[1];

    for (const Annotation& a : *graph.annotations) {
        const Color color = Color::fromRGBA(a.color);
        // An empty label stops only the text kind; arrows and guide lines are still drawn without
        // one.
        const std::optional<AnnotationLabel> text = annotationLabel(a, l, pass.size);

        // Saved for each annotation, so that its dash, cap and colours do not reach the next. The
        // breaks below leave only the switch, so the restore is always reached.
        ctx.saveGState();
        ctx.setStrokeColor(color);
        ctx.setFillColor(color);
        const double lineWidth = PageBounds::drawn(a.lineWidth, pass.size);
        ctx.setLineWidth(lineWidth);
        // Stays empty when a case breaks off early, which keeps an undrawn annotation out of the
        // hit map.
        std::optional<Rect> hit;
        switch (a.kind) {
            case AnnotationKind::text: {
                const std::optional<double> px = mx.map(a.x), py = my.map(a.y);
                if (!text || !px || !py) break;
                placeText(text->text, text->size, text->anchor, text->offset, ctx);
                hit = text->box();
                break;
            }
            case AnnotationKind::arrow: {
                const std::optional<double> x1 = mx.map(a.x), y1 = my.map(a.y);
                const std::optional<double> x2 = mx.map(a.x2), y2 = my.map(a.y2);
                if (!x1 || !y1 || !x2 || !y2) break;
                PlotRenderer::applyDash(a.lineStyle, lineWidth, ctx);
                const double angle = std::atan2(*y2 - *y1, *x2 - *x1);
                // The head grows with the line but never falls below 5 points: a width of 1 gives
                // 5, a width of 2 gives 8.
                const double head = std::max(5.0, lineWidth * 4);
                // The shaft stops inside the head, so that a thick line's end does not poke out of the tip.
                ctx.move({*x1, *y1});
                // For a head of 8 the shaft ends 6.4 points before the tip, while the head's back
                // edge lies about 7.4 behind it, so the two overlap and leave no gap.
                ctx.addLine({*x2 - 0.8 * head * std::cos(angle), *y2 - 0.8 * head * std::sin(angle)});
                ctx.strokePath();
                // The head is solid whatever the line's dash.
                ctx.setLineDash(0, {});
                ctx.setLineCap(LineCap::butt);
                ctx.addPath(Path::Builder()
                                .move({*x2, *y2})
                                .addLine({*x2 - head * std::cos(angle - 0.38), *y2 - head * std::sin(angle - 0.38)})
                                .addLine({*x2 - head * std::cos(angle + 0.38), *y2 - head * std::sin(angle + 0.38)})
                                .closeSubpath()
                                .build());
                ctx.drawPath(PathDrawingMode::fill);
                // The negative inset grows the box by 4 points on each side; without it a level or
                // upright arrow would have a box of no height or width. From (100, 50) to (160,
                // 50) it covers x 96 to 164 and y 46 to 54.
                hit = Rect{std::min(*x1, *x2), std::min(*y1, *y2), std::abs(*x2 - *x1), std::abs(*y2 - *y1)}.insetBy(
                    -4, -4);
                if (text) {
                    placeText(text->text, text->size, text->anchor, text->offset, ctx);
                    hit = united(*hit, text->box());
                }
                break;
            }
            case AnnotationKind::verticalLine: {
                const std::optional<double> px = mx.map(a.x);
                if (!px || !withinFrame(*px, rect.minX(), rect.maxX())) break;
                PlotRenderer::applyDash(a.lineStyle, lineWidth, ctx);
                ctx.move({*px, rect.minY()});
                ctx.addLine({*px, rect.maxY()});
                ctx.strokePath();
                if (text) placeText(text->text, text->size, text->anchor, text->offset, ctx);
                // A band 3 points to either side of the line over the full plot height. The label
                // is not part of it, unlike an arrow's.
                hit = Rect{*px - 3, rect.minY(), 6, rect.height};
                break;
            }
            case AnnotationKind::horizontalLine: {
                const std::optional<double> py = my.map(a.y);
                if (!py || !withinFrame(*py, rect.minY(), rect.maxY())) break;
                PlotRenderer::applyDash(a.lineStyle, lineWidth, ctx);
                ctx.move({rect.minX(), *py});
                ctx.addLine({rect.maxX(), *py});
                ctx.strokePath();
                if (text) placeText(text->text, text->size, text->anchor, text->offset, ctx);
                hit = Rect{rect.minX(), *py - 3, rect.width, 6};
                break;
            }
        }
        ctx.restoreGState();
        // Appended in list order, which is also the drawing order, so a later entry belongs to an
        // annotation painted over the earlier ones.
        if (hit) pass.hitMap.annotations.push_back({a.id, *hit});
    }
}

}  // namespace lumetrax
