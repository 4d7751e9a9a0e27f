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

    // Whether the text holds a line break of its own (a title typed on two lines).
    bool hasLineBreak() const {
        for (const TextRun& run : runs)
            if (run.text.find('\n') != std::string::npos) return true;
        return false;
    }
    // The text's lines between its line breaks ("\n", "\r\n"), each in its runs' styles; a text
    // without one is its own line. Every output draws such a text as these lines one under the
    // other, each on its own.
    std::vector<StyledText> lines() const {
        std::vector<StyledText> out(1);
        for (const TextRun& run : runs) {
            std::size_t from = 0;
            for (;;) {
                const std::size_t brk = run.text.find('\n', from);
                std::size_t end = brk == std::string::npos ? run.text.size() : brk;
                if (brk != std::string::npos && end > from && run.text[end - 1] == '\r') --end;
                if (end > from) {
                    TextRun part = run;
                    part.text = run.text.substr(from, end - from);
                    out.back().runs.push_back(std::move(part));
                }
                if (brk == std::string::npos) break;
                out.emplace_back();
                from = brk + 1;
            }
        }
        return out;
    }

    friend bool operator==(const StyledText&, const StyledText&) = default;
};

}  // namespace lumetrax
