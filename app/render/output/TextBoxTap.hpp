// TextBoxTap: a drawing context that passes every call on to another, unchanged, and keeps the
// boxes of the texts drawn through it, in the coordinates the tap was given (a text under its
// least size it leaves out, as every context does). A drawer that places
// something of its own over a drawing (the layout's panel letters) learns from it where that
// drawing put its text. Kept in this header alone: a few lines of forwarding.
#pragma once

#include <algorithm>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax {

class TextBoxTap : public DrawingContext, public ScreenOutput, public VectorOutput {
public:
    // `into` draws; `texts` measures the texts drawn (as the drawing's own measurer does).
    TextBoxTap(DrawingContext& into, const TextService& texts);

    // The bounding box of each text drawn so far, in drawing order: upright, of a turned text the
    // box around it.
    const std::vector<Rect>& textBoxes() const { return boxes_; }

    void saveGState() override;
    void restoreGState() override;
    void setStrokeColor(const Color& color) override { into_.setStrokeColor(color); }
    void setFillColor(const Color& color) override { into_.setFillColor(color); }
    void setLineWidth(double width) override { into_.setLineWidth(width); }
    void setLineDash(double phase, const std::vector<double>& lengths) override { into_.setLineDash(phase, lengths); }
    void setLineCap(LineCap cap) override { into_.setLineCap(cap); }
    void setLineJoin(LineJoin join) override { into_.setLineJoin(join); }
    void translateBy(double dx, double dy) override;
    void scaleBy(double sx, double sy) override;
    void rotate(double radians) override;
    void clip(const Rect& rect) override { into_.clip(rect); }
    void move(Point to) override { into_.move(to); }
    void addLine(Point to) override { into_.addLine(to); }
    void addLines(const std::vector<Point>& points) override { into_.addLines(points); }
    void addPath(const Path& path) override { into_.addPath(path); }
    void strokePath() override { into_.strokePath(); }
    void drawPath(PathDrawingMode mode) override { into_.drawPath(mode); }
    void drawDensePath(PathDrawingMode mode) override { into_.drawDensePath(mode); }
    void fill(const Rect& rect) override { into_.fill(rect); }
    void stroke(const Rect& rect) override { into_.stroke(rect); }
    void drawImage(const RGBAImage& image, const Rect& rect, bool smooth) override {
        into_.drawImage(image, rect, smooth);
    }
    void drawText(const StyledText& text, Point at) override;
    void beginGroup() override { into_.beginGroup(); }
    void endGroup(double alpha) override { into_.endGroup(alpha); }
    bool drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                   const Color& stroke, double lineWidth) override {
        return into_.drawMarks(mark, at, mode, fill, stroke, lineWidth);
    }
    void drawPlacedTexts(std::span<const PlacedText> texts) override;
    bool drawMarkSets(std::span<const MarkSet> sets, PathDrawingMode mode, const Color& fill, const Color& stroke,
                      double lineWidth) override {
        return into_.drawMarkSets(sets, mode, fill, stroke, lineWidth);
    }
    bool drawBars(std::span<const Rect> bars, const Color& fill, const Color& stroke, double lineWidth) override {
        return into_.drawBars(bars, fill, stroke, lineWidth);
    }
    double resolution() const override { return into_.resolution(); }

    // As the context drawn into answers; a context that draws no bitmap picture says no.
    bool drawsForScreen() const override;
    bool thinsDenseData() const override;
    // The grid of the context drawn into: a panel of a page layout is thinned on PDF and SVG as
    // a graph page is.
    double printerGrid() const override { return vectorThinningGrid(into_); }

private:
    DrawingContext& into_;
    const TextService& texts_;
    const ScreenOutput* screen_;
    AffineTransform transform_;
    std::vector<AffineTransform> saved_;
    std::vector<Rect> boxes_;
};

inline TextBoxTap::TextBoxTap(DrawingContext& into, const TextService& texts)
    : into_(into), texts_(texts), screen_(dynamic_cast<const ScreenOutput*>(&into)) {}

inline void TextBoxTap::saveGState() {
    saved_.push_back(transform_);
    into_.saveGState();
}

inline void TextBoxTap::restoreGState() {
    // A restore with nothing saved does nothing, here as in every context.
    if (!saved_.empty()) {
        transform_ = saved_.back();
        saved_.pop_back();
    }
    into_.restoreGState();
}

// Transforms are prepended: the newest applies to user coordinates first.
inline void TextBoxTap::translateBy(double dx, double dy) {
    transform_ = AffineTransform::translation(dx, dy).concatenating(transform_);
    into_.translateBy(dx, dy);
}

inline void TextBoxTap::scaleBy(double sx, double sy) {
    transform_ = AffineTransform::scaling(sx, sy).concatenating(transform_);
    into_.scaleBy(sx, sy);
}

inline void TextBoxTap::rotate(double radians) {
    transform_ = AffineTransform::rotation(radians).concatenating(transform_);
    into_.rotate(radians);
}

inline void TextBoxTap::drawText(const StyledText& text, Point at) {
    if (belowLeastSize(text)) return;
    // A box per line, as every output draws a text with line breaks as its lines.
    if (text.hasLineBreak()) {
        double y = at.y;
        for (const StyledText& line : text.lines()) {
            drawText(line, {at.x, y});
            y += texts_.size(line).height;
        }
        return;
    }
    const Size size = texts_.size(text);
    boxes_.push_back(transform_.apply(Rect{at.x, at.y, size.width, size.height}));
    into_.drawText(text, at);
}

inline void TextBoxTap::drawPlacedTexts(std::span<const PlacedText> texts) {
    // Texts under the least size are left out here, as the context passed to would leave them.
    std::vector<PlacedText> readable;
    const bool some = std::any_of(texts.begin(), texts.end(), [&](const PlacedText& t) { return belowLeastSize(t.text); });
    for (const PlacedText& t : texts) {
        if (belowLeastSize(t.text)) continue;
        if (some) readable.push_back(t);
        const Point at{t.anchor.x + t.offset.x * t.size.width, t.anchor.y + t.offset.y * t.size.height};
        if (!t.text.hasLineBreak()) {
            boxes_.push_back(transform_.apply(Rect{at.x, at.y, t.size.width, t.size.height}));
            continue;
        }
        double y = at.y;
        for (const StyledText& line : t.text.lines()) {
            const Size size = texts_.size(line);
            boxes_.push_back(transform_.apply(Rect{at.x, y, size.width, size.height}));
            y += size.height;
        }
    }
    if (some)
        into_.drawPlacedTexts(readable);
    else
        into_.drawPlacedTexts(texts);
}

inline bool TextBoxTap::drawsForScreen() const {
    return screen_ && screen_->drawsForScreen();
}

inline bool TextBoxTap::thinsDenseData() const {
    return screen_ && screen_->thinsDenseData();
}

}  // namespace lumetrax
