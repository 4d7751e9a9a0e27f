// SVGContext: the drawing context that writes SVG 1.1. Every call becomes an element in page
// coordinates (transforms applied here, never written, except one group transform per text),
// clips become clip-path definitions, images embedded PNGs, many equal marks one symbol placed
// per point; document() assembles one page.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/render/DrawingContext.hpp"
#include "app/render/TextService.hpp"
#include "app/render/VectorThinning.hpp"

namespace lumetrax {

class SVGContext : public DrawingContext, public VectorOutput {
public:
    // Text is measured by the given service, which must outlive the context.
    explicit SVGContext(Size size, const TextService& text = TextService::shared());

    void saveGState() override;
    void restoreGState() override;
    void setStrokeColor(const Color& color) override;
    void setFillColor(const Color& color) override;
    void setLineWidth(double width) override;
    void setLineDash(double phase, const std::vector<double>& lengths) override;
    void setLineCap(LineCap cap) override;
    void setLineJoin(LineJoin join) override;
    void translateBy(double dx, double dy) override;
    void scaleBy(double sx, double sy) override;
    void rotate(double radians) override;
    void clip(const Rect& rect) override;
    void move(Point to) override;
    void addLine(Point to) override;
    void addLines(const std::vector<Point>& points) override;
    void addPath(const Path& path) override;
    void strokePath() override;
    void drawPath(PathDrawingMode mode) override;
    void fill(const Rect& rect) override;
    void stroke(const Rect& rect) override;
    void drawImage(const RGBAImage& image, const Rect& rect, bool smooth) override;
    void drawText(const StyledText& text, Point at) override;
    // From markDefinitionMinimum marks: one <symbol> in the definitions and a <use> per point.
    bool drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                   const Color& stroke, double lineWidth) override;
    // 1/1200 inch per point of the page, through the current transform.
    double printerGrid() const override { return printerColumns(std::hypot(state_.ctm.a, state_.ctm.b)); }

    // The whole document; the metadata, when given, goes into a comment and a metadata element.
    std::string document(const std::optional<std::string>& metadata = std::nullopt) const;
    // The same in UTF-8 bytes, made straight into the buffer an export hands on: a page of many
    // marks is not held a third time as text on its way there.
    std::vector<std::uint8_t> documentBytes(const std::optional<std::string>& metadata = std::nullopt) const;

    // "%.3f" without trailing zeros or point, "-0" as "0", anything not finite as "0".
    static std::string num(double value);
    // "#rrggbb" in lowercase hexadecimal; alpha is written elsewhere.
    static std::string color(const Color& color);
    static std::string family(const Font& font);
    // &, <, > and " as entities.
    static std::string escape(std::string_view text);

private:
    struct GState {
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        std::vector<double> dash;
        double dashPhase = 0;
        LineJoin join = LineJoin::miter;
        LineCap cap = LineCap::butt;
        AffineTransform ctm;
        std::optional<Rect> clipRect;
        std::optional<std::string> clipID;
    };

    // Everything before the body: declaration, comment, root tag, metadata and definitions.
    std::string head(const std::optional<std::string>& metadata) const;
    template <typename Buffer>
    void assemble(Buffer& out, const std::optional<std::string>& metadata) const;
    void appendPoint(Point p);
    std::string rectPath(const Rect& rect) const;
    // The single writer of path elements (not named emit: Qt defines that as a macro).
    void emitPath(std::string data, bool fill, bool stroke);
    // fill, stroke and the stroke's attributes of the current state, as a painted path has them.
    void paintAttributes(std::string& element, bool fill, bool stroke) const;

    Size size_;
    GState state_;
    std::vector<GState> stack_;
    std::string path_;
    std::vector<std::string> body_;
    std::vector<std::string> defs_;
    int clipCount_ = 0;
    int markCount_ = 0;
    const TextService* text_;
};

}  // namespace lumetrax
