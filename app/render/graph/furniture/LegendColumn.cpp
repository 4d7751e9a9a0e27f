// The rows of a chart's own legend column laid out in their room.
#include "app/render/graph/furniture/LegendColumn.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/text/TextWidths.hpp"

namespace lumetrax::LegendColumn {

namespace {

// Whether two names read alike: a shortened one shows the same as another, or its beginning. Each
// name is what its row shows before what is kept whole after it (a pie's share), without the
// ellipsis it was shortened with. In sorted order the names that begin with a shortened one stand
// right after it (and the same names right beside it), so its neighbours tell: a legend of many
// thousand rows is read once.
bool readAlike(std::vector<std::pair<std::string, bool>> names) {
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i].second) continue;
        const std::string& x = names[i].first;
        if (i > 0 && names[i - 1].first == x) return true;
        if (i + 1 < names.size() && names[i + 1].first.starts_with(x)) return true;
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
    static const std::string ellipsis = "\u2026";
    std::vector<std::pair<std::string, bool>> shownNames;
    shownNames.reserve(shown);
    for (std::size_t k = 0; k < shown; ++k) {
        StyledText text = styled(k, out.font);
        Size size = service.size(text);
        const std::size_t keep = std::min(kept(k), rows[k].size());
        if (size.width <= textRoom) shownNames.emplace_back(rows[k].substr(0, rows[k].size() - keep), false);
        if (size.width > textRoom) {
            // The name shortened, what is kept whole after it.
            const std::string& row = rows[k];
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
            std::string name = cut.text.string();
            const bool shortened = name.ends_with(ellipsis);
            if (shortened) name.resize(name.size() - ellipsis.size());
            shownNames.emplace_back(std::move(name), shortened);
            text = cut.text;
            text.runs.insert(text.runs.end(), tail.runs.begin(), tail.runs.end());
            size = service.size(text);
        }
        out.textWidth = std::max(out.textWidth, size.width);
        out.rows.push_back({std::move(text), size});
    }
    // Names shortened so that two read alike are shortened apart instead, each keeping what tells
    // it from the others; where they cannot be, no row is shown.
    // What is kept whole after a name (a pie's share) stays after it, the names set apart in the
    // room the widest of those leaves.
    if (readAlike(std::move(shownNames))) {
        std::vector<StyledText> names, tails;
        double widestTail = 0;
        for (std::size_t k = 0; k < shown; ++k) {
            const std::string& row = rows[k];
            const std::size_t keep = std::min(kept(k), row.size());
            names.push_back(PlotRenderer::attributed(row.substr(0, row.size() - keep), out.font, Color::black(), service));
            tails.push_back(keep > 0 ? PlotRenderer::attributed(row.substr(row.size() - keep), out.font, Color::black(),
                                                                service)
                                     : StyledText{});
            if (keep > 0) widestTail = std::max(widestTail, service.size(tails.back()).width);
        }
        std::optional<std::vector<MeasuredText>> apart =
            TextPlacer::distinctNames(names, textRoom - widestTail, service);
        if (!apart) return {};
        out.rows.clear();
        out.textWidth = 0;
        for (std::size_t k = 0; k < shown; ++k) {
            StyledText text = (*apart)[k].text;
            text.runs.insert(text.runs.end(), tails[k].runs.begin(), tails[k].runs.end());
            const Size size = service.size(text);
            out.textWidth = std::max(out.textWidth, size.width);
            out.rows.push_back({std::move(text), size});
        }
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
