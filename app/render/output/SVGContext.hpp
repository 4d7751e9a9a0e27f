// SVGContext: the drawing context that writes SVG 1.1. Every call becomes an element in page
// coordinates (transforms applied here, never written, except one group transform per text),
// clips become clip-path definitions, images embedded PNGs, many equal marks one symbol placed
// per point; document() assembles one page. Nothing is written for what the clip leaves wholly
// out, and very long paths and very many marks are written so that common readers still take
// the file (see Limits).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax {

class SVGContext : public DrawingContext, public VectorOutput {
public:
    // What common readers parse. librsvg's XML parser stops ("Premature end of data") once about
    // 10 MB go by without a break it can let go of its buffer at, which attributes of a few
    // hundred kilobytes in a row bring about, and it loads fewer than 10^6 elements and renders
    // each placed symbol slowly. So path data longer than attributeBytes is written as several
    // path elements (the pieces of a translucent stroke painted opaque in one group that carries
    // its opacity, so that where they overlap it is composited once, as one path is), and marks
    // beyond placedMarks on one page as outlines grouped into path elements of about
    // attributeBytes each. Pages within both are written as they always were.
    struct Limits {
        std::size_t attributeBytes = 32 * 1024;
        std::size_t placedMarks = 100'000;
    };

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
    // A <g> that carries the opacity, around the elements painted in it.
    void beginGroup() override;
    void endGroup(double alpha) override;
    void fill(const Rect& rect) override;
    void stroke(const Rect& rect) override;
    void drawImage(const RGBAImage& image, const Rect& rect, bool smooth) override;
    void drawText(const StyledText& text, Point at) override;
    void drawPlacedTexts(std::span<const PlacedText> texts) override;
    // From markDefinitionMinimum marks: one <symbol> in the definitions and a <use> per point.
    bool drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                   const Color& stroke, double lineWidth) override;
    // 1/1200 inch per point of the page, through the current transform.
    double printerGrid() const override { return printerColumns(std::hypot(state_.ctm.a, state_.ctm.b)); }

    // Tests make the limits small to see pieces and groups on small pages.
    void setLimits(const Limits& limits) { limits_ = limits; }
    // The elements written so far, definitions included.
    std::size_t elementCount() const { return elements_; }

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
    // The element of a one-line text drawn under the transform `m` (clip group and all) appended
    // to `element`; returns how many elements it counts, 0 where it writes none.
    std::size_t appendText(std::string& element, const StyledText& text, const AffineTransform& m);
    std::string rectPath(const Rect& rect, Rect* bounds = nullptr) const;
    // The single writer of path elements (not named emit: Qt defines that as a macro). `bounds`:
    // of the path's points in page coordinates, none when not known.
    void emitPath(std::string data, bool fill, bool stroke, const std::optional<Rect>& bounds);
    // What a path element's paint attributes need beyond the current state.
    struct Painting {
        // Page units the dash pattern moves on, for a piece of a split stroke.
        double dashAdvance = 0;
        // Whether a corner of the path shows the miter limit (a mitred stroke then writes it).
        bool miterLimit = false;
        // False inside a group that carries the opacity.
        bool opacity = true;
    };
    // fill, stroke and the stroke's attributes of the current state, as a painted path has them.
    void paintAttributes(std::string& element, bool fill, bool stroke, const Painting& painting) const;
    // Whether the clip leaves nothing of a drawing whose page bounds are `bounds` (none: not
    // known, only an empty clip then leaves nothing).
    bool clippedAway(const std::optional<Rect>& bounds) const;
    // How far a stroke of the current state can reach beyond its path's points.
    double strokeReach() const;
    // A piece of long path data: `data[begin, end)`, written after `prefix` (a move to where the
    // piece starts, where it is cut within a subpath), its dash pattern moved on by `dash`.
    struct PathPiece {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::string prefix;
        double dash = 0;
    };
    // Long path data cut where the pieces join as the whole path draws, or none where the path
    // stays whole; `miterShows` is set to whether a corner of the data shows the miter limit.
    std::vector<PathPiece> pieces(std::string_view data, bool fill, bool stroke, bool& miterShows) const;
    // The pieces' elements, each its data between its head and tail; `data` holds the pieces from
    // `offset` on and is reused for the elements where it can be.
    static std::string layOutPieces(std::string data, std::size_t offset, const std::vector<PathPiece>& pieces,
                                    const std::vector<std::string>& heads, const std::vector<std::string>& tails);
    // Marks as outlines, many to a path element, in the current state; `place` puts a point on
    // the page. False, having written nothing, for an outline that does not start with a move.
    bool drawMarkOutlines(const Path& mark, std::span<const Point> at, bool filled, bool stroked,
                          const AffineTransform& place, const Painting& painting);

    Size size_;
    GState state_;
    std::vector<GState> stack_;
    // Where each open group's start tag stands in the body, written once its alpha is known.
    std::vector<std::size_t> groups_;
    std::string path_;
    // The page bounds of the points in path_ (non-finite ones as written: 0).
    double pathMinX_ = 0, pathMinY_ = 0, pathMaxX_ = 0, pathMaxY_ = 0;
    bool pathHasPoints_ = false;
    std::vector<std::string> body_;
    std::vector<std::string> defs_;
    int clipCount_ = 0;
    int markCount_ = 0;
    Limits limits_;
    std::size_t elements_ = 0;
    std::size_t placedMarks_ = 0;
    const TextService* text_;
    // The style attribute of the last font a text was written in.
    std::pair<Font, std::string> textStyle_;
};

}  // namespace lumetrax
