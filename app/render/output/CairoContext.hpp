// CairoContext: the drawing context over a cairo context, which serves the screen (an image
// surface shown in a widget), bitmaps (image surfaces) and PDF pages (a PDF surface). The owner
// makes the surface, sets any device scale and finishes the page; drawers only draw.
//
// cairo already prepends transforms, keeps the path in device space across save and restore and
// takes dash lengths in user units. What it does differently is kept out here: an unmatched
// restore, an invalid dash or a singular transform would put cairo into a permanent error state
// that drops all later drawing, so they are caught before they reach it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/mark/MarkStamps.hpp"
#include "app/render/text/TextService.hpp"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace lumetrax {

class DensePDFPaths;

class CairoContext : public DrawingContext, public ScreenOutput, public VectorOutput {
public:
    // Draws into `cr` (a reference is kept until destruction); text is placed with the metrics of
    // `text`, which must outlive the context.
    explicit CairoContext(cairo_t* cr, const TextService& text = TextService::shared());
    ~CairoContext() override;
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;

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
    // On an image surface, in bands of pixel rows on a few threads (RowBands).
    void drawDensePath(PathDrawingMode mode) override;
    // A group cairo pushes and paints at the alpha (on a PDF page, a transparency group).
    void beginGroup() override;
    void endGroup(double alpha) override;
    void fill(const Rect& rect) override;
    void stroke(const Rect& rect) override;
    void drawImage(const RGBAImage& image, const Rect& rect, bool smooth) override;
    void drawText(const StyledText& text, Point at) override;
    // On an image surface, stamps: each mark rasterised once per sub-pixel offset and composited.
    // On a vector surface, from markDefinitionMinimum marks, the mark defined once and placed at
    // every point: on PDF and PostScript pages a mark of one colour is the one glyph of a font of
    // its own and the marks are text (a Type 3 font); otherwise the mark is recorded once and
    // painted from that recording (a form XObject).
    bool drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                   const Color& stroke, double lineWidth) override;
    // On surfaces that keep no text (images), a text of one run of printable ASCII is set from
    // the glyphs Pango sets each of its characters in and what each neighbouring pair changes,
    // where the first texts of its font and every 512th after, set whole, agree with them glyph
    // for glyph; the glyphs are placed by the same arithmetic as a set text's, so the pixels are
    // the same.
    void drawPlacedTexts(std::span<const PlacedText> texts) override;
    // On an image surface, the stamps of every outline made together, on several threads.
    bool drawMarkSets(std::span<const MarkSet> sets, PathDrawingMode mode, const Color& fill, const Color& stroke,
                      double lineWidth) override;
    // On an image surface, the bars' pixels computed from what each covers and painted at once.
    bool drawBars(std::span<const Rect> bars, const Color& fill, const Color& stroke, double lineWidth) override;
    // Device pixels per user unit on image surfaces; tenths of a device unit on the others.
    double resolution() const override;
    // Exact unless the owner draws a screen picture and says so.
    bool drawsForScreen() const override { return forScreen_; }
    void setDrawsForScreen(bool forScreen) { forScreen_ = forScreen; }
    // A bitmap export thins dense data as a screen does (the marks of very many points stamped
    // once per device pixel too), drawing everything else exactly.
    bool thinsDenseData() const override { return forScreen_ || thins_; }
    void setThinsDenseData(bool thins) { thins_ = thins; }
    // On a vector surface (a PDF page) drawn as exact output, 1/1200 inch per device point;
    // infinite on image surfaces.
    double printerGrid() const override;

    // On a PDF page, very long paths are kept by `paths` and stood in for (DensePDFPaths), which
    // the owner writes into the document cairo wrote; none by default.
    void setDensePDFPaths(DensePDFPaths* paths) { densePaths_ = paths; }

    cairo_t* cairo() const { return cr_; }
    // How many marks drawMarks has placed from one definition so far, and about how many bytes of
    // a compressed PDF page they take (an estimate, by which the exporter tells how far cairo has
    // come in writing them).
    std::int64_t marksPlaced() const { return marksPlaced_; }
    double markBytesExpected() const { return markBytes_; }

private:
    // The parts of the state cairo does not keep for us: two colours where cairo has one source,
    // and whether the transform has collapsed (a zero scale), which cairo refuses to take.
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        bool singular = false;
        std::uint64_t clip = 0;  // the clip in force: clips_ as it was set, 0 for none
    };

    struct CharacterGlyphs;
    struct GlyphBatch;

    struct PendingRun;

    struct MarkFonts;

    void concat(const cairo_matrix_t& m);
    void paintPath(PathDrawingMode mode, bool inRowBands);
    void paintCurrentPath(PathDrawingMode mode, bool inRowBands);
    // On a PDF page: the path painted kept in the run of short paintings, which starts or goes
    // on here; false where it is not kept.
    bool keptInRun(PathDrawingMode mode);
    // The run of short paintings drawn: stood in for, or painted through cairo as it came.
    void endRun();
    // Where `text` is one run of printable ASCII that Pango sets as its characters alone and in
    // pairs: its glyphs assembled from theirs, and in `from` the point Pango draws them from when
    // the text's top left is `at`; null otherwise, for the text to be set whole.
    CharacterGlyphs* characterGlyphsOf(const StyledText& text, Point at, Point* from);
    bool drawByCharacterGlyphs(const StyledText& text, Point at);
    void showBatch(GlyphBatch& batch);
    bool placeMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                    const Color& stroke, double lineWidth);
    bool showMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                   double lineWidth);
    void setSource(const Color& c);
    Point userPoint(Point p) const;

    cairo_t* cr_;
    const TextService* text_;
    State state_;
    std::vector<State> stack_;
    PangoContext* pango_ = nullptr;
    PangoLayout* layout_ = nullptr;
    bool forScreen_ = false;
    bool thins_ = false;
    DensePDFPaths* densePaths_ = nullptr;
    std::size_t pathPoints_ = 0;  // points added since the last painting, about
    // On a PDF page, how long the lines added since the last painting are, and where the last ended.
    double pathLength_ = 0;
    Point pathEnd_;
    std::unique_ptr<PendingRun> run_;
    std::uint64_t clips_ = 0;  // clips set so far: a run ends where the clip changes
    std::int64_t marksPlaced_ = 0;
    double markBytes_ = 0;
    // The clip as drawMarks last read it and which clip that was (State::clip): marks of many
    // sizes or colours drawn in a row, or each in a state of its own under one clip, read it once.
    std::shared_ptr<const MarkStamps::ClipMask> clipMask_;
    std::uint64_t clipMaskClip_ = 0;
    std::shared_ptr<const MarkStamps::ClipMask>* rememberedClip();
    // The stamps of the last set of marks drawMarks painted: a plot drawing one mark per category
    // in turn rasterises it once.
    MarkStamps::KeptStamps keptStamps_;
    // The glyphs of the last font drawPlacedTexts set texts in.
    std::unique_ptr<CharacterGlyphs> characterGlyphs_;
    // The font of each mark showMarks has placed as glyphs.
    std::unique_ptr<MarkFonts> markFonts_;
};

}  // namespace lumetrax
