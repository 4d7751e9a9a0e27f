// StyledText: drawn text in runs, each with its font, colour and baseline offset (the drawing
// counterpart of an attributed string), and Font, the font description the runs carry.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/render/base/Color.hpp"

namespace lumetrax {

// A font by fontconfig family name. `system` marks the system font, which has no family the
// user chose: it is drawn with the metric-compatible Helvetica substitute where there is one
// and written to SVG as a generic sans-serif list.
struct Font {
    std::string family;  // empty: a font without a family name
    double size = 12;    // points
    bool bold = false;
    bool italic = false;
    bool system = false;

    static Font systemFont(double size) {
        Font f;
        f.size = size;
        f.system = true;
        return f;
    }
    static Font named(std::string family, double size) {
        Font f;
        f.family = std::move(family);
        f.size = size;
        return f;
    }

    friend bool operator==(const Font&, const Font&) = default;
};

// A font of the same family and traits at another size.
inline Font resized(Font font, double size) {
    font.size = size;
    return font;
}

struct TextRun {
    std::string text;                      // UTF-8
    std::optional<Font> font;              // none: the system font of 12 points
    std::optional<Color> color;            // none: black
    std::optional<double> baselineOffset;  // points; positive raises the run

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct StyledText {
    std::vector<TextRun> runs;

    bool empty() const {
        for (const TextRun& run : runs)
            if (!run.text.empty()) return false;
        return true;
    }
    std::string string() const {
        std::string all;
        for (const TextRun& run : runs) all += run.text;
        return all;
    }

    friend bool operator==(const StyledText&, const StyledText&) = default;
};

}  // namespace lumetrax
