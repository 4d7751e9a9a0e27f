// Label text: the label markup of every drawn text turned into styled runs, and the graph's base
// font.
#include "app/render/PlotRenderer.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

constexpr double scriptScale = 0.7;
constexpr double superscriptRise = 0.36;
constexpr double subscriptDrop = -0.16;

}  // namespace

StyledText PlotRenderer::attributed(std::string_view text, const Font& font, const Color& color,
                                    const TextService& service) {
    StyledText styled;
    for (RichRun& run : RichText::parse(text)) {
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
