// The rows of a chart's own legend column laid out in their room.
#include "app/render/graph/furniture/LegendColumn.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/text/TextWidths.hpp"

namespace lumetrax::LegendColumn {

namespace {

// The text a row shows, without the ellipsis it was shortened with; whether it was shortened.
std::pair<std::string, bool> shownText(const MeasuredText& row) {
    std::string text;
    for (const TextRun& run : row.text.runs) text += run.text;
    static const std::string ellipsis = "\u2026";
    const bool shortened = text.ends_with(ellipsis);
    if (shortened) text.resize(text.size() - ellipsis.size());
    return {text, shortened};
}

// Whether two rows read alike: a shortened one shows the same as another, or its beginning. In
// sorted order the texts that begin with a shortened one stand right after it (and the same texts
// right beside it), so its neighbours tell: a legend of many thousand rows is read once.
bool readAlike(const std::vector<MeasuredText>& rows) {
    std::vector<std::pair<std::string, bool>> texts;
    texts.reserve(rows.size());
    for (const MeasuredText& row : rows) texts.push_back(shownText(row));
    std::sort(texts.begin(), texts.end());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].second) continue;
        const std::string& x = texts[i].first;
        if (i > 0 && texts[i - 1].first == x) return true;
        if (i + 1 < texts.size() && texts[i + 1].first.starts_with(x)) return true;
    }
    return false;
}

}  // namespace

Rows laidOut(const PlotRenderer& renderer, std::span<const std::string> rows,
             const std::function<std::size_t(std::size_t)>& kept, const Font& font, Size room, double fixed,
             double lineHeight, double lead, double largestSize, double leastSize) {
    const TextService& service = renderer.texts();
    const double p = font.size;
    const std::size_t n = rows.size();
    if (n == 0 || !(p > 0)) return {};
    const double floorScale = std::min(1.0, std::max(renderer.labelFloorSize(font), leastSize) / p);
    auto styled = [&](std::size_t k, const Font& f) {
        return PlotRenderer::attributed(rows[k], f, Color::black(), service);
    };

    // How many rows the height holds, at the size they may take.
    double scale = 1;
    std::size_t shown = n;
    if (const double high = (lead + lineHeight * static_cast<double>(n)) * p; high > room.height) {
        scale = std::max(floorScale, room.height / high);
        const double fit = std::floor((room.height / (p * scale) - lead) / lineHeight + 1e-9);
        if (fit < static_cast<double>(n)) shown = fit >= 2 ? static_cast<std::size_t>(fit) - 1 : 0;
    }
    if (shown == 0) return {};
    // Rows of numbers are plain text: the widest of many is found without measuring each.
    auto rowWidth = [&](std::size_t k) { return service.size(styled(k, font)).width; };
    constexpr std::size_t measuredOneByOne = 1000;
    double widest = 0;
    if (shown >= measuredOneByOne)
        widest = TextWidths::widest(rows.first(shown), font, service, rowWidth);
    else
        for (std::size_t k = 0; k < shown; ++k) widest = std::max(widest, rowWidth(k));
    if ((widest + fixed * p) * scale > room.width) scale = std::max(floorScale, room.width / (widest + fixed * p));
    // Held to a figure's size, the rows the height holds at it.
    if (p * scale > largestSize) {
        scale = largestSize / p;
        const double fit = std::floor((room.height / largestSize - lead) / lineHeight + 1e-9);
        shown = fit >= static_cast<double>(n) ? n : fit >= 2 ? static_cast<std::size_t>(fit) - 1 : 0;
        if (shown == 0) return {};
    }

    Rows out;
    out.font = resized(font, p * scale);
    const double textRoom = room.width - fixed * out.font.size;
    for (std::size_t k = 0; k < shown; ++k) {
        StyledText text = styled(k, out.font);
        Size size = service.size(text);
        if (size.width > textRoom) {
            // The name shortened, what is kept whole after it.
            const std::string& row = rows[k];
            const std::size_t keep = std::min(kept(k), row.size());
            const StyledText tail =
                PlotRenderer::attributed(row.substr(row.size() - keep), out.font, Color::black(), service);
            const double tailWidth = keep > 0 ? service.size(tail).width : 0;
            const MeasuredText cut = TextLines::shortened(
                PlotRenderer::attributed(row.substr(0, row.size() - keep), out.font, Color::black(), service),
                textRoom - tailWidth, service);
            // A name cut too short is no whole entry: then no row is shown.
            if (!LabelRoom::showsEnough({cut}, PlotRenderer::attributed(row.substr(0, row.size() - keep), out.font,
                                                                        Color::black(), service)) ||
                cut.size.width + tailWidth > textRoom)
                return {};
            text = cut.text;
            text.runs.insert(text.runs.end(), tail.runs.begin(), tail.runs.end());
            size = service.size(text);
        }
        out.textWidth = std::max(out.textWidth, size.width);
        out.rows.push_back({std::move(text), size});
    }
    // Names shortened so that two read alike are shortened apart instead, each keeping what tells
    // it from the others; where they cannot be, no row is shown.
    if (readAlike(out.rows)) {
        bool whole = true;
        std::vector<StyledText> names;
        for (std::size_t k = 0; k < shown; ++k) {
            whole = whole && kept(k) == 0;
            names.push_back(styled(k, out.font));
        }
        if (!whole) return {};
        std::optional<std::vector<MeasuredText>> apart = TextPlacer::distinctNames(names, textRoom, service);
        if (!apart) return {};
        out.rows = std::move(*apart);
        out.textWidth = 0;
        for (const MeasuredText& row : out.rows) out.textWidth = std::max(out.textWidth, row.size.width);
    }
    if (shown < n) {
        StyledText more =
            PlotRenderer::attributed(renderer.legendMoreText(n - shown), out.font, Color::black(), service);
        const Size size = service.size(more);
        out.textWidth = std::max(out.textWidth, size.width);
        out.more = MeasuredText{std::move(more), size};
    }
    return out;
}

}  // namespace lumetrax::LegendColumn
