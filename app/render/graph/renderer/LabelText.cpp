// Label text: the label markup of every drawn text turned into styled runs, and the graph's base
// font.
#include <string>

#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/RichText.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

namespace {

constexpr double scriptScale = 0.7;
constexpr double superscriptRise = 0.36;
constexpr double subscriptDrop = -0.16;

// More characters than any page shows on one line: the rest of a longer text is left out, so
// that a megabyte title is not laid out whole at every drawing. It ends in an ellipsis.
constexpr std::size_t maxDrawnCharacters = 10'000;

// The byte length of the first `count` code points of UTF-8 text (all of it when shorter).
std::size_t prefixBytes(const std::string& text, std::size_t count) {
    std::size_t i = 0;
    for (; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count-- == 0) break;
    return i;
}

}  // namespace

StyledText PlotRenderer::attributed(std::string_view text, const Font& font, const Color& color,
                                    const TextService& service) {
    StyledText styled;
    std::size_t left = maxDrawnCharacters;
    for (RichRun& run : RichText::parse(text)) {
        if (left == 0) break;
        if (const std::size_t n = UnicodeText::codePointCount(run.text); n <= left) {
            left -= n;
        } else {
            run.text.resize(prefixBytes(run.text, left));
            run.text += "\u2026";
            left = 0;
        }
        Font f = font;
        // A family without the face keeps the font as it is, as the font manager would.
        if (run.bold) {
            Font bold = f;
            bold.bold = true;
            if (service.hasFace(bold)) f = bold;
        }
        if (run.italic) {
            Font italic = f;
            italic.italic = true;
            if (service.hasFace(italic)) f = italic;
        }
        TextRun out;
        out.text = std::move(run.text);
        out.color = color;
        if (run.script == RichRun::Script::normal) {
            out.font = f;
        } else {
            // The offset is taken from the size before the reduction.
            out.baselineOffset = (run.script == RichRun::Script::sup ? superscriptRise : subscriptDrop) * f.size;
            f.size *= scriptScale;
            out.font = f;
        }
        styled.runs.push_back(std::move(out));
    }
    return styled;
}

Font PlotRenderer::baseFont(const TextService& service) const {
    if (service.hasFamily(graph.fontName)) return Font::named(graph.fontName, graph.fontSize);
    return Font::systemFont(graph.fontSize);
}

}  // namespace lumetrax
