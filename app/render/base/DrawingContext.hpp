// DrawingContext: the drawing operations every drawer is written against, whatever it draws to
// (screen, PDF and bitmaps through cairo, or SVG text), with the stroke and fill enumerations.
//
// Conventions every implementation keeps: page coordinates in points, (0, 0) at the top-left
// corner, y downwards. Transforms are prepended (the newest applies to user coordinates first).
// The current path is not part of the graphics state: save and restore neither keep nor clear
// it, and each point goes through the transform current when it is added. A restore with
// nothing saved does nothing. Text is placed by the top-left corner of its line box, its first
// baseline lying the line's largest ascent below. Images are drawn upright.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"
#include "app/render/base/RGBAImage.hpp"
#include "app/render/base/StyledText.hpp"

namespace lumetrax {

enum class LineCap { butt = 0, round = 1, square = 2 };
enum class LineJoin { miter = 0, round = 1, bevel = 2 };
enum class PathDrawingMode { fill = 0, eoFill = 1, stroke = 2, fillStroke = 3, eoFillStroke = 4 };

class DrawingContext {
public:
    virtual ~DrawingContext() = default;

    // The initial state: fill and stroke black, line width 1, solid, butt cap, miter join,
    // identity transform, no clip.
    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;
    virtual void setStrokeColor(const Color& color) = 0;
    virtual void setFillColor(const Color& color) = 0;
    virtual void setLineWidth(double width) = 0;
    // Lengths in user units (on, off, on, …); an empty list is a solid line.
    virtual void setLineDash(double phase, const std::vector<double>& lengths) = 0;
    virtual void setLineCap(LineCap cap) = 0;
    virtual void setLineJoin(LineJoin join) = 0;
    virtual void translateBy(double dx, double dy) = 0;
    virtual void scaleBy(double sx, double sy) = 0;
    // Radians; positive turns x towards y, clockwise on the y-down page.
    virtual void rotate(double radians) = 0;
    // Intersects the clip with the rectangle until the state before it is restored.
    virtual void clip(const Rect& rect) = 0;
    virtual void move(Point to) = 0;
    virtual void addLine(Point to) = 0;
    // Moves to the first point, then a line to each further one; an empty list adds nothing.
    virtual void addLines(const std::vector<Point>& points) = 0;
    virtual void addPath(const Path& path) = 0;
    // Both paint the current path and then empty it.
    virtual void strokePath() = 0;
    virtual void drawPath(PathDrawingMode mode) = 0;
    // As drawPath, for the long outline of dense data: a bitmap may paint its rows side by side
    // on a few threads, to the same pixels.
    virtual void drawDensePath(PathDrawingMode mode) { drawPath(mode); }
    // Paintings from here to the matching endGroup are composited as one shape: drawn as they come
    // into a layer of their own, which endGroup composites once at `alpha`. A translucent shape
    // painted in parts that overlap (a dashed line's dashes and the solid stretches standing for
    // its dense ones) is then as translucent where they overlap as elsewhere. Called with no path
    // pending; a group begins and ends in one graphics state.
    virtual void beginGroup() = 0;
    virtual void endGroup(double alpha) = 0;
    // Called with no path pending.
    virtual void fill(const Rect& rect) = 0;
    virtual void stroke(const Rect& rect) = 0;
    // The whole image scaled into the rectangle, upright; smooth asks for interpolated scaling.
    virtual void drawImage(const RGBAImage& image, const Rect& rect, bool smooth) = 0;
    virtual void drawText(const StyledText& text, Point at) = 0;
    // Paints `mark`, an outline around (0, 0), at each point of `at` in turn, each mark whole
    // before the next, as this loop would: save the state; set the fill and stroke colours,
    // `lineWidth` and a solid line; add the outline moved to the point; draw it by `mode`;
    // restore. Called with no path pending. Returns false, having drawn nothing, where this
    // output knows no quicker way than that loop, which the caller then runs. Bitmaps stamp the
    // mark; vector outputs given at least markDefinitionMinimum points write the mark once and
    // place it at every point (so each mark is still in the file), checking for cancelling and
    // reporting the marks written (of `at.size()`) as they go; fewer they decline, so that those
    // stay paths of their own, exactly as before.
    virtual bool drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                           const Color& stroke, double lineWidth) {
        (void)mark, (void)at, (void)mode, (void)fill, (void)stroke, (void)lineWidth;
        return false;
    }
    // A text placed upright so that the point at fractions `offset` of its `size` lies on
    // `anchor`, as PlotRenderer::placeText places it.
    struct PlacedText {
        StyledText text;
        Size size;
        Point anchor;
        Point offset;
    };
    // Draws the texts in their order, each as this would: save the state; translate by the
    // anchor; draw the text at the offset times its size; restore. Bitmaps may set very many
    // texts of one font sooner, to the same pixels.
    virtual void drawPlacedTexts(std::span<const PlacedText> texts) {
        for (const PlacedText& t : texts) {
            if (belowLeastSize(t.text)) continue;
            saveGState();
            translateBy(t.anchor.x, t.anchor.y);
            drawText(t.text, {t.offset.x * t.size.width, t.offset.y * t.size.height});
            restoreGState();
        }
    }
    // Marks of one kind in several outlines (bubbles of many sizes): each outline at its points,
    // in turn, as drawMarks draws one. Returns false, having drawn nothing, where this output
    // knows no quicker way than a drawMarks (or its loop) per outline, which the caller then runs.
    struct MarkSet {
        Path mark;
        std::span<const Point> at;
    };
    virtual bool drawMarkSets(std::span<const MarkSet> sets, PathDrawingMode mode, const Color& fill,
                              const Color& stroke, double lineWidth) {
        (void)sets, (void)mode, (void)fill, (void)stroke, (void)lineWidth;
        return false;
    }
    // Fills each rectangle of `bars` in `fill` and then strokes its outline `lineWidth` wide in
    // `stroke`, one bar after the next, as this loop would: set the fill colour and fill the
    // rectangle; set the stroke colour and line width and stroke it (with the dash and joins
    // current). Called with no path pending. Returns false, having drawn nothing, where this
    // output knows no quicker way than that loop, which the caller then runs; bitmaps composite
    // the bars' pixels themselves.
    virtual bool drawBars(std::span<const Rect> bars, const Color& fill, const Color& stroke, double lineWidth) {
        (void)bars, (void)fill, (void)stroke, (void)lineWidth;
        return false;
    }
    // Below this many equal marks a vector file gains little from one definition, and editors
    // show each mark as a path of its own, as files written before the definitions did.
    static constexpr std::size_t markDefinitionMinimum = 1000;
    // The fewest marks drawMarks writes as one definition on vector output: markDefinitionMinimum,
    // unless a drawer whose marks together are that many or more, drawn in smaller sets (of one
    // alpha each, in their order), lowers it while it draws them.
    std::size_t markDefinitionsFrom() const { return markDefinitionsFrom_; }
    void setMarkDefinitionsFrom(std::size_t fewest) { markDefinitionsFrom_ = std::max<std::size_t>(fewest, 1); }

    // The least size a text is drawn at: a text whose size (its first run's) is smaller is left
    // out, never drawn too small to read. A page sets its floor here while it draws; 0 draws every
    // text. Each context keeps its own: a context that passes texts on to another checks them.
    double leastTextSize() const { return leastTextSize_; }
    void setLeastTextSize(double size) { leastTextSize_ = size; }
    bool belowLeastSize(const StyledText& text) const {
        if (!(leastTextSize_ > 0)) return false;
        for (const TextRun& run : text.runs)
            if (run.font) return run.font->size < leastTextSize_ * (1 - 1e-6);
        return false;
    }

    // Grid columns per user unit along x, as finely as this output can show detail under the
    // current transform: device pixels on a bitmap, tenths of a point on vector output. Drawers
    // of very dense data thin it to this grid. Contexts without a pixel grid keep this answer.
    virtual double resolution() const { return 10; }

private:
    std::size_t markDefinitionsFrom_ = markDefinitionMinimum;
    double leastTextSize_ = 0;
};

}  // namespace lumetrax
