// TextService: the one measurer of drawn text. The cairo back-end, the SVG writer and the
// renderer's layout all measure through it, so that text on screen and in SVG lines up the same.
// The shared service asks Pango and fontconfig; tests inject fixed metrics instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/StyledText.hpp"

namespace lumetrax {

// The comma-separated family list a font is drawn and written with: the system font and a
// family name beginning with "." give "Helvetica, Arial, sans-serif"; no family gives
// Helvetica; the serif families Times New Roman, Palatino, Songti SC and Times end in "serif",
// all others in "sans-serif".
std::string fontFamilyList(const Font& font);

// Which family fontconfig is asked for a font. Pages drawn here (screen, PDF, bitmaps) ask for the
// chosen family alone; an SVG file names the family list of fontFamilyList, and a reader that
// resolves that list through fontconfig may come to another font, since a generic family beats a
// weak alias such as Helvetica's to its metric-compatible substitute (where the URW fonts are
// missing, "Helvetica, sans-serif" is DejaVu Sans but Helvetica alone Liberation Sans).
enum class FamilyNaming { drawn, written };

class TextService {
public:
    struct FontMetrics {
        double ascender = 0;   // above the baseline, positive
        double descender = 0;  // below the baseline, negative as font metrics give it
    };

    // One line of styled text as drawn: runs with text, left to right.
    struct Line {
        struct Run {
            const TextRun* run = nullptr;  // into the measured text
            Font font;                     // the run's font, the 12-point system font when it has none
            double offset = 0;             // baseline offset, positive up
            double x = 0;                  // left edge from the line's left edge
            double width = 0;
        };
        std::vector<Run> runs;
        double ascent = 0;   // largest offset + ascender, never below 0
        double descent = 0;  // largest descender depth below the baseline, never below 0
        double width = 0;

        Size size() const { return {width, ascent + descent}; }
    };

    virtual ~TextService() = default;

    virtual FontMetrics metrics(const Font& font) const = 0;
    // The advance width of a text set in the font.
    virtual double width(std::string_view text, const Font& font) const = 0;
    // Whether the font's family has a face with its bold and italic traits.
    virtual bool hasFace(const Font& font) const = 0;
    // Whether the system has this family itself or its metric-compatible substitute (fontconfig
    // answers every name with some font, so a plain match proves nothing).
    virtual bool hasFamily(std::string_view family) const = 0;

    // The runs placed on one line: the first baseline lies `ascent` below the line's top. Drawing
    // needs no width of the last run (nor the line's): without `lastWidth` they are left 0, and a
    // text drawn once is measured once, not again to be drawn.
    Line layout(const StyledText& text, bool lastWidth = true) const;
    // The size a text takes as drawn: of a text with line breaks of its own, its lines one under
    // the other (as wide as the widest), as every output draws them.
    Size size(const StyledText& text) const;

    // The Pango service of the calling thread (each thread that draws has its own).
    static const TextService& shared();
    // The same for SVG files: text measured in the fonts a reader gets for the family lists the
    // file writes, so that a text laid out to fit a box still fits it as the reader draws it.
    static const TextService& written();
};

// Metrics that depend on nothing installed: ascender 0.8 and descender −0.2 of the point size,
// each character (code point) 0.5 of the point size wide, bold 0.6. Every face exists; the
// families in `families` exist (all when empty).
class FixedTextService : public TextService {
public:
    explicit FixedTextService(std::vector<std::string> families = {}) : families_(std::move(families)) {}

    FontMetrics metrics(const Font& font) const override;
    double width(std::string_view text, const Font& font) const override;
    bool hasFace(const Font&) const override { return true; }
    bool hasFamily(std::string_view family) const override;

private:
    std::vector<std::string> families_;
};

// Pango (over the default cairo font map) and fontconfig, without hinted metrics, so that widths
// scale linearly and do not depend on the device.
class PangoTextService : public TextService {
public:
    explicit PangoTextService(FamilyNaming naming = FamilyNaming::drawn);
    ~PangoTextService() override;
    PangoTextService(const PangoTextService&) = delete;
    PangoTextService& operator=(const PangoTextService&) = delete;

    FontMetrics metrics(const Font& font) const override;
    double width(std::string_view text, const Font& font) const override;
    bool hasFace(const Font& font) const override;
    bool hasFamily(std::string_view family) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetrax
