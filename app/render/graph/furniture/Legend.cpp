// The legend of a graph: entry names, measuring (one entry per line, or rows flowed into a width
// and centred, or columns with a count of the entries left out when that is too high for the
// legend's room; no legend at all where not one entry fits whole), placement at a corner, a custom place or the
// emptiest corner (scored by how much drawn data a box would cover), and drawing the box, its frame and each plot's
// sample and name.
#include "app/render/graph/furniture/Legend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "app/localization/AppLanguage.hpp"
#include "app/localization/L10n.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/window/WindowClip.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

// Positive-area overlap; rectangles that only touch do not intersect.
bool intersects(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// A rectangle filled and then outlined.
void framed(const Rect& r, const Color& fill, const Color& stroke, double lineWidth, DrawingContext& ctx) {
    ctx.setFillColor(fill);
    ctx.fill(r);
    ctx.setStrokeColor(stroke);
    ctx.setLineWidth(lineWidth);
    ctx.stroke(r);
}

}  // namespace

std::string PlotRenderer::legendName(const PlotSpec& plot) const {
    if (!plot.legendName.empty()) return plot.legendName;
    if (std::optional<Column> column = project->column(plot.worksheetID, plot.yColumnID)) return column->legendText();
    return {};
}

PlotRenderer::LegendRoom PlotRenderer::legendRoomInside(const Rect& plot, double fontSize, double pageWidth) const {
    const double m = 0.6 * fontSize;
    LegendRoom room{2.0 / 3.0 * plot.width - m, plot.height - 2 * m, plot.width - 2 * m};
    if (graph.legend.position == LegendPosition::custom) {
        const Rect at = legendBox(LegendPosition::custom, {0, 0}, plot, fontSize);
        room.width = std::min(room.width, plot.maxX() - m - at.x);
        room.height = std::min(room.height, plot.maxY() - m - at.y);
        // Placed by hand it may reach beyond the plot area, but no entry beyond the page.
        room.entryWidth = pageWidth - at.x;
    }
    return room;
}

std::string PlotRenderer::legendMoreText(std::size_t hidden) const {
    const Lang lang = language ? *language : AppLanguage::stored().resolved();
    const QString pattern = L10n::text(QString::fromUtf8("\u2026 and %d more"), lang);
    return L10n::format(pattern, {L10n::Arg(static_cast<unsigned long long>(hidden))}).toStdString();
}

PlotRenderer::LegendMetrics PlotRenderer::legendMetrics(const std::vector<PlotSpec>& plots, const Font& font,
                                                        std::optional<double> flowWidth,
                                                        std::optional<LegendRoom> room, double largestSize,
                                                        std::span<const std::string> others) const {
    const TextService& service = texts();
    LegendMetrics m;
    std::vector<StyledText> names;
    std::vector<Size> sizes;
    auto make = [&](const Font& f) {
        names.clear();
        sizes.clear();
        for (const PlotSpec& plot : plots) {
            names.push_back(attributed(legendName(plot), f, Color::black(), service));
            sizes.push_back(service.size(names.back()));
        }
    };
    make(font);
    // An entry (its sample, 2.2 sizes, the gaps round it, 0.4 each, and its name) wider than the
    // room lets one be: the whole legend is set smaller, down to the floor, and names still too
    // wide are shortened with an ellipsis. A shortened name still makes a whole entry while it
    // keeps LabelRoom::fewestShown characters: with its sample it names its plot. Where the room
    // leaves some name fewer, no entry is whole and the legend shows none (it is left out).
    Font used = font;
    const double entryWidth = room ? room->entryWidth : INFINITY;
    double widest = 0;
    for (const Size& size : sizes) widest = std::max(widest, size.width);
    const bool wider = !plots.empty() && 3.4 * font.size + widest > entryWidth;
    // A figure sets its panels' legends no larger than `largestSize`, the smallest any panel's
    // room leaves its own.
    if (!wider && font.size > largestSize) {
        used.size = largestSize;
        make(used);
    }
    if (wider) {
        const double floorScale =
            std::min(1.0, std::max(LabelRoom::floorSize(font.size / 0.92, font.size, depth), textFloor()) / font.size);
        const double s = std::max(floorScale, entryWidth / (3.4 * font.size + widest));
        if (s < 1 || font.size > largestSize) {
            used.size = std::min(font.size * std::min(s, 1.0), largestSize);
            make(used);
        }
        // Set smaller to fit exactly, the widest name may measure a rounding error wider than its room.
        const double nameRoom = entryWidth - 3.4 * used.size;
        // Shortened, names that share a long beginning keep what tells them apart; names that
        // would read alike however they are cut make no legend either.
        const bool tooWide = std::any_of(sizes.begin(), sizes.end(),
                                         [&](const Size& size) { return size.width > nameRoom * (1 + 1e-9); });
        const std::optional<std::vector<MeasuredText>> set =
            tooWide ? TextPlacer::distinctNames(names, nameRoom, service, others) : std::nullopt;
        if (tooWide && !set) {
            // No whole entry: an empty legend of the plots' font.
            m.inner = 0.4 * used.size;
            m.sampleW = 2.2 * used.size;
            m.lineH = 1.35 * used.size;
            m.size = {2 * m.inner, 2 * m.inner};
            return m;
        }
        // Names that fit whole may be cut too: beside names that drop a beginning they share, they drop it.
        for (std::size_t i = 0; set && i < names.size(); ++i) {
            names[i] = (*set)[i].text;
            sizes[i] = (*set)[i].size;
        }
    }
    const double a = used.size;
    m.fontSize = a;
    double largest = plots.empty() ? a : 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        m.texts.push_back(std::move(names[i]));
        m.textSizes.push_back(sizes[i]);
        largest = std::max(largest, sizes[i].height);
    }
    m.lineH = std::max(1.35 * a, largest);
    m.inner = 0.4 * a;
    m.sampleW = 2.2 * a;
    const double inner = m.inner, lH = m.lineH;
    const std::size_t n = plots.size();
    std::vector<double> widths(n);
    for (std::size_t i = 0; i < n; ++i) widths[i] = m.sampleW + inner + m.textSizes[i].width;

    if (!flowWidth) {
        double widest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            m.anchors.push_back({inner, inner + lH * (static_cast<double>(i) + 0.5)});
            widest = std::max(widest, widths[i]);
        }
        m.size = {2 * inner + widest, 2 * inner + lH * static_cast<double>(n)};
        if (room && m.size.height > room->height) layOutColumns(m, widths, a, *room, service, used);
        return m;
    }

    // Rows: an entry that would end beyond the flow width starts a new row, unless it is the
    // row's first; entries stand one font size apart.
    const double F = *flowWidth;
    double x = inner, W = 0;
    std::size_t row = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (x > inner && inner + x + widths[i] > F) {
            ++row;
            x = inner;
        }
        m.anchors.push_back({x, inner + lH * (static_cast<double>(row) + 0.5)});
        x += widths[i] + a;
        W = std::max(W, inner + x - a);
    }
    m.size = {W, 2 * inner + lH * static_cast<double>(row + 1)};
    // Each row centred in the box: rows are the runs of entries on the same line.
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first;
        while (last + 1 < n && m.anchors[last + 1].y == m.anchors[first].y) ++last;
        const double shift = (W - (inner + m.anchors[last].x + widths[last])) / 2;
        for (std::size_t i = first; i <= last; ++i) m.anchors[i].x += shift;
        first = last + 1;
    }
    if (room && m.size.height > room->height) layOutColumns(m, widths, a, *room, service, used);
    return m;
}

void PlotRenderer::layOutColumns(LegendMetrics& m, const std::vector<double>& widths, double gap,
                                 const LegendRoom& room, const TextService& service, const Font& font) const {
    // A scientist plotting hundreds of sweeps wants the curves: the legend keeps to its room in
    // columns filled top to bottom, and when even they hold too few, its last line counts the rest.
    const double inner = m.inner, lH = m.lineH;
    const std::size_t n = widths.size();
    double column = 0;
    for (double w : widths) column = std::max(column, w);
    // Lines that fit in the room's height, and columns in its width; at least one of each, so
    // that a room too small for anything still shows the count.
    const double lines = std::floor((room.height - 2 * inner) / lH + 1e-9);
    const std::size_t rowsFit = std::isfinite(lines) && lines >= 1 ? static_cast<std::size_t>(std::min(lines, 1e9)) : 1;
    const double across = std::floor((room.width - 2 * inner + gap) / (column + gap) + 1e-9);
    const std::size_t columnsFit =
        std::isfinite(across) && across >= 1 ? static_cast<std::size_t>(std::min(across, 1e9)) : 1;

    std::size_t rows = 0, columns = 0, shown = n;
    std::optional<LegendMetrics::More> beside;
    if (room.countOnTheLine && rowsFit == 1 && n > columnsFit) {
        // One line: the entries that leave room for the count after them, measured at its widest.
        LegendMetrics::More more;
        more.text = attributed(legendMoreText(n - 1), font, Color::black(), service);
        more.size = service.size(more.text);
        const double fit = std::floor((room.width - 2 * inner - more.size.width + 1e-9) / (column + gap));
        if (fit >= 1) {
            shown = static_cast<std::size_t>(std::min(fit, static_cast<double>(n - 1)));
            rows = 1;
            columns = shown;
            more.text = attributed(legendMoreText(n - shown), font, Color::black(), service);
            more.size = service.size(more.text);
            more.at = {inner + static_cast<double>(shown) * (column + gap), inner + 0.5 * lH};
            beside = std::move(more);
        }
    }
    if (!beside && n <= rowsFit * columnsFit) {
        columns = (n + rowsFit - 1) / rowsFit;
        rows = columns == 0 ? 0 : (n + columns - 1) / columns;
    } else if (!beside) {
        rows = rowsFit - 1;  // the last line counts the entries left out
        columns = rows == 0 ? 0 : columnsFit;
        shown = rows * columns;
    }
    m.anchors.clear();
    for (std::size_t i = 0; i < shown; ++i)
        m.anchors.push_back({inner + static_cast<double>(i / rows) * (column + gap),
                             inner + lH * (static_cast<double>(i % rows) + 0.5)});
    double width = columns == 0 ? 0 : static_cast<double>(columns) * column + static_cast<double>(columns - 1) * gap;
    std::size_t lineCount = rows;
    m.more.reset();
    if (beside) {
        width = beside->at.x - inner + beside->size.width;
        m.more = std::move(beside);
    } else if (shown < n) {
        LegendMetrics::More more;
        more.text = attributed(legendMoreText(n - shown), font, Color::black(), service);
        more.size = service.size(more.text);
        more.at = {inner, inner + lH * (static_cast<double>(rows) + 0.5)};
        width = std::max(width, more.size.width);
        m.more = std::move(more);
        ++lineCount;
    }
    m.size = {2 * inner + width, 2 * inner + lH * static_cast<double>(lineCount)};
}

Rect PlotRenderer::legendInCorner(const std::vector<PlotSpec>& plots, const Rect& P, const Font& font,
                                  std::span<const Rect> obstacles, double largestSize,
                                  std::span<const std::string> others, LegendMetrics& metrics) const {
    const LegendRoom whole = legendRoomInside(P, font.size);
    metrics = legendMetrics(plots, font, std::nullopt, whole, largestSize, others);
    const Rect standing = legendBox(graph.legend.position, metrics.size, P, font.size);
    if (std::none_of(obstacles.begin(), obstacles.end(), [&](const Rect& o) { return TextPlacer::meet(standing, o); }))
        return standing;
    TextPlacer::Corner set = TextPlacer::Corner::topRight;
    switch (graph.legend.position) {
        case LegendPosition::topLeft:
            set = TextPlacer::Corner::topLeft;
            break;
        case LegendPosition::bottomLeft:
            set = TextPlacer::Corner::bottomLeft;
            break;
        case LegendPosition::bottomRight:
            set = TextPlacer::Corner::bottomRight;
            break;
        default:
            break;
    }
    const double m = 0.6 * font.size;
    const Rect frame = P.insetBy(m, m);
    // The corner set first. Where what the user put there (insets, annotations' labels) leaves
    // it no room for a single entry, the legend is not left out while the plot holds it
    // elsewhere: it takes the corner beside, on the same side, then the one along the same edge,
    // then the one across.
    auto flipped = [](TextPlacer::Corner c, bool across, bool along) {
        const bool left = c == TextPlacer::Corner::topLeft || c == TextPlacer::Corner::bottomLeft;
        const bool top = c == TextPlacer::Corner::topLeft || c == TextPlacer::Corner::topRight;
        const bool l = left != along, t = top != across;
        return t ? (l ? TextPlacer::Corner::topLeft : TextPlacer::Corner::topRight)
                 : (l ? TextPlacer::Corner::bottomLeft : TextPlacer::Corner::bottomRight);
    };
    // Most entries shown, then the largest size, then the longest names, then at the corner.
    using Score = std::tuple<std::size_t, double, double, bool>;
    std::optional<Score> best;
    Rect box;
    LegendMetrics chosen;
    constexpr std::array<std::pair<bool, bool>, 4> flips{{{false, false}, {true, false}, {false, true}, {true, true}}};
    for (const auto& [across, along] : flips) {
        const TextPlacer::Corner corner = flipped(set, across, along);
        for (const TextPlacer::CornerRoom& r : TextPlacer::cornerRooms(frame, corner, obstacles, 0)) {
            const LegendRoom room{std::min(whole.width, r.room.width), std::min(whole.height, r.room.height),
                                  std::min(whole.entryWidth, r.room.width)};
            LegendMetrics measured = legendMetrics(plots, font, std::nullopt, room, largestSize, others);
            if (measured.shown() == 0 || measured.size.width > r.room.width + 1e-9 ||
                measured.size.height > r.room.height + 1e-9)
                continue;
            double names = 0;
            for (std::size_t i = 0; i < measured.shown(); ++i) names += measured.textSizes[i].width;
            const Score score{measured.shown(), measured.fontSize, names, r.atCorner};
            if (best && !(score > *best)) continue;
            best = score;
            box = TextPlacer::atCorner(r.room, corner, measured.size);
            chosen = std::move(measured);
        }
        if (best) break;
    }
    if (!best) {
        // No room of the plot shows an entry: no legend.
        metrics.anchors.clear();
        metrics.more.reset();
        return {};
    }
    metrics = std::move(chosen);
    return box;
}

Rect PlotRenderer::legendBox(LegendPosition position, Size size, const Rect& P, double fontSize) const {
    const double m = 0.6 * fontSize, w = size.width, h = size.height;
    switch (position) {
        case LegendPosition::topLeft:
            return {P.minX() + m, P.minY() + m, w, h};
        case LegendPosition::bottomRight:
            return {P.maxX() - m - w, P.maxY() - m - h, w, h};
        case LegendPosition::bottomLeft:
            return {P.minX() + m, P.maxY() - m - h, w, h};
        case LegendPosition::custom:
            // Not clamped: a hand-placed legend may reach beyond the plot area or the page.
            return {P.minX() + graph.legend.placedX() * P.width, P.minY() + graph.legend.placedY() * P.height, w, h};
        case LegendPosition::automatic:
        case LegendPosition::topRight:
            break;
    }
    return {P.maxX() - m - w, P.minY() + m, w, h};
}

bool PlotRenderer::segmentIntersects(Point a, Point b, const Rect& r) {
    return WindowClip::meets(a, b, r);
}

std::int64_t PlotRenderer::occupancy(const Rect& box, std::span<const CurvePoints> curves, std::span<const Rect> bars) {
    const Rect grown = box.insetBy(-4, -4);
    std::int64_t score = 0;
    for (const Rect& bar : bars)
        if (intersects(bar, grown)) score += 10000;
    for (const CurvePoints& curve : curves) {
        const std::size_t n = curve.size();
        if (n == 0) continue;
        if (grown.contains(curve[0])) ++score;
        // Long curves are walked on about 2000 of their points.
        const std::size_t stride = n < 2000 ? 1 : n / 2000;
        Point previous = curve[0];
        for (std::size_t i = stride; i < n; i += stride) {
            const Point p = curve[i];
            if (grown.contains(p) || segmentIntersects(previous, p, grown)) ++score;
            previous = p;
        }
    }
    return score;
}

std::size_t PlotRenderer::insetsMet(const Rect& box, std::span<const Rect> insets) {
    const Rect grown = box.insetBy(-4, -4);
    return static_cast<std::size_t>(
        std::count_if(insets.begin(), insets.end(), [&](const Rect& inset) { return intersects(inset, grown); }));
}

std::int64_t PlotRenderer::occupancy(const Rect& box, const BarFootprints& bars) {
    return occupancies(std::span<const Rect>(&box, 1), bars).front();
}

std::vector<std::int64_t> PlotRenderer::occupancies(std::span<const Rect> boxes, const BarFootprints& bars) {
    std::vector<Rect> grown;
    grown.reserve(boxes.size());
    for (const Rect& box : boxes) grown.push_back(box.insetBy(-4, -4));
    // One look at each footprint for all the boxes; a million footprints in stretches on a few
    // threads, each counting apart.
    const std::size_t n = bars.size(), threads = threadsFor(n, 1 << 16);
    std::vector<std::vector<std::int64_t>> counts(threads, std::vector<std::int64_t>(boxes.size(), 0));
    const StopCheck::Shared stop;
    onThreads(threads, [&](std::size_t t) {
        std::vector<std::int64_t>& own = counts[t];
        for (std::size_t k = n * t / threads; k < n * (t + 1) / threads && !stop.stoppedAt(k, StopCheck::values); ++k) {
            const Rect footprint = bars[k];
            for (std::size_t b = 0; b < grown.size(); ++b) own[b] += intersects(footprint, grown[b]) ? 1 : 0;
        }
    });
    TaskControl::check();
    std::vector<std::int64_t> scores(boxes.size(), 0);
    for (const std::vector<std::int64_t>& own : counts)
        for (std::size_t b = 0; b < scores.size(); ++b) scores[b] += 10000 * own[b];
    return scores;
}

Rect PlotRenderer::drawLegendBeside(const std::vector<PlotSpec>& plots, const Rect& P, const Font& font,
                                    DrawingContext& ctx, std::span<const CurvePoints> curves,
                                    std::span<const BarFootprints* const> bars, bool above, double gap,
                                    const BarScores* counted, std::optional<LegendRoom> room, double pageWidth,
                                    std::span<const Rect> insets, double largestSize,
                                    std::span<const std::string> others) const {
    if (!above) room = legendRoomInside(P, font.size, pageWidth);
    LegendMetrics metrics =
        legendMetrics(plots, font, above ? std::optional<double>(P.width) : std::nullopt, room, largestSize, others);
    const bool handCorner = !above && graph.legend.position != LegendPosition::automatic &&
                            graph.legend.position != LegendPosition::custom;
    // Set by hand in a corner, it fits itself to that corner beside what stands there.
    const bool fitted = handCorner && !insets.empty();
    Rect box;
    if (fitted) box = legendInCorner(plots, P, font, insets, largestSize, others, metrics);
    // A count of entries left out is no legend: where not one entry fits whole, there is none.
    if (!plots.empty() && metrics.shown() == 0) return {};
    const double w = metrics.size.width, h = metrics.size.height;
    if (fitted) {
        // Where legendInCorner set it.
    } else if (above) {
        box = {P.midX() - w / 2, P.minY() - gap / 2 - h, w, h};
    } else if (graph.legend.position == LegendPosition::automatic) {
        // The least covered corner of those that meet the fewest insets; a later corner must
        // score strictly lower to win.
        std::vector<Rect> candidates;
        for (LegendPosition corner : legendCorners) candidates.push_back(legendBox(corner, metrics.size, P, font.size));
        std::vector<std::int64_t> scores(candidates.size(), 0);
        if (counted && counted->boxes == candidates && counted->scores.size() == candidates.size()) {
            scores = counted->scores;
        } else {
            for (const BarFootprints* footprints : bars) {
                const std::vector<std::int64_t> own = occupancies(candidates, *footprints);
                for (std::size_t c = 0; c < scores.size(); ++c) scores[c] += own[c];
            }
        }
        // A corner whose entries lie over an inset comes last whatever it scores.
        std::optional<std::tuple<bool, std::size_t, std::int64_t>> best;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const Rect entries = candidates[c].insetBy(metrics.inner, metrics.inner);
            const bool over = std::any_of(insets.begin(), insets.end(),
                                          [&](const Rect& inset) { return TextPlacer::meet(entries, inset); });
            const std::size_t met = insetsMet(candidates[c], insets);
            if (best && std::pair{over, met} > std::pair{std::get<0>(*best), std::get<1>(*best)}) continue;
            const std::int64_t score = occupancy(candidates[c], curves, {}) + scores[c];
            if (!best || std::tuple{over, met, score} < *best) {
                best = std::tuple{over, met, score};
                box = candidates[c];
            }
        }
    } else {
        box = legendBox(graph.legend.position, metrics.size, P, font.size);
    }

    if (graph.legend.showFrame) {
        ctx.saveGState();
        framed(box, Color::white(), Color::black(), 0.75, ctx);
        ctx.restoreGState();
    }

    const double sW = metrics.sampleW, lH = metrics.lineH;
    for (std::size_t i = 0; i < metrics.shown(); ++i) {
        const PlotSpec& plot = plots[i];
        const Color color = Color::fromRGBA(plot.color);
        const double x0 = box.x + metrics.anchors[i].x, y = box.y + metrics.anchors[i].y;
        // Only the line samples keep their state to themselves.
        switch (plot.kind) {
            case PlotKind::line:
            case PlotKind::lineSymbol:
                ctx.saveGState();
                ctx.setStrokeColor(color);
                ctx.setLineWidth(plot.lineWidth);
                applyDash(plot.lineStyle, plot.lineWidth, ctx);
                ctx.move({x0, y});
                ctx.addLine({x0 + sW, y});
                ctx.strokePath();
                ctx.restoreGState();
                if (plot.kind == PlotKind::lineSymbol) drawSymbol(plot, {x0 + sW / 2, y}, color, ctx);
                break;
            case PlotKind::scatter:
                drawSymbol(plot, {x0 + sW / 2, y}, color, ctx);
                break;
            case PlotKind::column:
            case PlotKind::stackedColumn: {
                const Rect r{x0 + 0.2 * sW, y - 0.3 * lH, 0.6 * sW, 0.6 * lH};
                framed(r, color.withAlpha(0.85), Color::black(), 0.5, ctx);
                break;
            }
            case PlotKind::area: {
                const Rect r{x0, y - 0.3 * lH, sW, 0.6 * lH};
                ctx.setFillColor(color.withAlpha(plot.resolvedFillOpacity()));
                ctx.fill(r);
                ctx.setStrokeColor(color);
                ctx.setLineWidth(plot.lineWidth);
                ctx.move({r.minX(), r.minY()});
                ctx.addLine({r.maxX(), r.minY()});
                ctx.strokePath();
                break;
            }
            case PlotKind::stick: {
                ctx.setStrokeColor(color);
                ctx.setLineWidth(std::max(plot.lineWidth, 1.0));
                const double base = y + 0.35 * lH;
                const double sticks[3][2] = {{0.3, 0.4}, {0.55, 0.7}, {0.8, 0.4}};
                for (const auto& [at, height] : sticks) {
                    ctx.move({x0 + at * sW, base});
                    ctx.addLine({x0 + at * sW, base - height * lH});
                }
                ctx.strokePath();
                break;
            }
            case PlotKind::step:
                ctx.setStrokeColor(color);
                ctx.setLineWidth(1.8 * plot.lineWidth);
                ctx.move({x0 + 0.15 * sW, y});
                ctx.addLine({x0 + 0.85 * sW, y});
                ctx.strokePath();
                break;
            case PlotKind::box:
            case PlotKind::violin: {
                const Rect r{x0 + 0.25 * sW, y - 0.3 * lH, 0.5 * sW, 0.6 * lH};
                framed(r, color.withAlpha(0.25), color, 0.75, ctx);
                ctx.move({r.minX(), y});
                ctx.addLine({r.maxX(), y});
                ctx.strokePath();
                break;
            }
            case PlotKind::polar:
            case PlotKind::ternary:
            case PlotKind::radar:
                ctx.setStrokeColor(color);
                ctx.setLineWidth(plot.lineWidth);
                ctx.move({x0, y});
                ctx.addLine({x0 + sW, y});
                ctx.strokePath();
                drawSymbol(plot, {x0 + sW / 2, y}, color, ctx);
                break;
            case PlotKind::bubble: {
                const double d = 0.7 * lH;
                ctx.setFillColor(color.withAlpha(0.45));
                ctx.setStrokeColor(color);
                ctx.setLineWidth(0.75);
                ctx.addPath(Path::Builder().addEllipse({x0 + 0.5 * sW - d / 2, y - d / 2, d, d}).build());
                ctx.drawPath(PathDrawingMode::fillStroke);
                break;
            }
            case PlotKind::heatmap:
            case PlotKind::pie:
            case PlotKind::surface3D:
            case PlotKind::scatter3D:
            case PlotKind::waterfall3D:
            case PlotKind::bar3D:
                break;
        }

        // The name starts right of the sample, centred on the line.
        ctx.saveGState();
        ctx.translateBy(x0 + sW + metrics.inner, y);
        ctx.drawText(metrics.texts[i], {0, -metrics.textSizes[i].height / 2});
        ctx.restoreGState();
    }
    if (metrics.more) {
        ctx.saveGState();
        ctx.translateBy(box.x + metrics.more->at.x, box.y + metrics.more->at.y);
        ctx.drawText(metrics.more->text, {0, -metrics.more->size.height / 2});
        ctx.restoreGState();
    }
    return box;
}

std::vector<std::string> PlotRenderer::axisTitleLines(const Layout& l) {
    std::vector<std::string> lines;
    // Each line, and a title of several lines also whole, as it is read: a name may read as the
    // beginning of the title without reading as any one of its lines.
    auto add = [&](std::span<const MeasuredText> set) {
        std::string whole;
        for (const MeasuredText& line : set) {
            lines.push_back(line.text.string());
            whole += (whole.empty() ? "" : " ") + lines.back();
        }
        if (set.size() > 1) lines.push_back(std::move(whole));
    };
    for (const std::optional<std::vector<MeasuredText>>* set :
         {&l.xTitleLines, &l.yTitleLines, &l.y2TitleLines, &l.topAxisTitleLines})
        if (*set) add(**set);
    if (l.colorBar) add(l.colorBar->titleLines);
    return lines;
}

std::vector<Rect> PlotRenderer::legendObstacles(const Layout& l, Size page) const {
    // Insets are drawn on a page only, not inside another inset.
    std::vector<Rect> obstacles = depth == 0 ? insetFrames(l.plot, page) : std::vector<Rect>{};
    for (const Rect& label : annotationLabels(l, page)) obstacles.push_back(label);
    return obstacles;
}

double PlotRenderer::legendSize(const Layout& l, Size page) const {
    if (!graph.legend.visible || l.legendPlots.empty()) return INFINITY;
    if (!l.legendAbove && graph.legend.position != LegendPosition::automatic &&
        graph.legend.position != LegendPosition::custom) {
        if (const std::vector<Rect> obstacles = legendObstacles(l, page); !obstacles.empty()) {
            LegendMetrics metrics;
            (void)legendInCorner(l.legendPlots, l.plot, l.tickFont, obstacles, l.caps.legend, axisTitleLines(l),
                                 metrics);
            return metrics.shown() > 0 ? metrics.fontSize : INFINITY;
        }
    }
    const std::optional<LegendRoom> room =
        l.legendAbove ? l.legendRoom : legendRoomInside(l.plot, l.tickFont.size, page.width);
    const LegendMetrics metrics =
        legendMetrics(l.legendPlots, l.tickFont, l.legendAbove ? std::optional<double>(l.plot.width) : std::nullopt,
                      room, l.caps.legend, axisTitleLines(l));
    return metrics.shown() > 0 ? metrics.fontSize : INFINITY;
}

void PlotRenderer::drawPageLegend(Pass& pass, DrawingContext& ctx) const {
    if (!graph.legend.visible || pass.prepared.empty() || pass.layout.insetLeftOut.legend) return;
    std::vector<CurvePoints> curves;
    curves.reserve(pass.hitMap.curves.size());
    for (const HitMap::Curve& curve : pass.hitMap.curves) curves.emplace_back(curve.points);
    const Layout& l = pass.layout;
    // Each plot's footprints count where they lie, without gathering them in one list.
    std::vector<const BarFootprints*> bars;
    for (const auto& [id, group] : l.bars) bars.push_back(&group.footprint);
    // Above the plot it stands over what a top axis sets there.
    const Rect under = l.legendAbove ? Rect{l.plot.x, l.plot.y - l.legendLift, l.plot.width, l.plot.height + l.legendLift}
                                     : l.plot;
    const Rect box =
        drawLegendBeside(l.legendPlots, under, l.tickFont, ctx, curves, bars, l.legendAbove, l.gap,
                         l.legendBarScores ? &*l.legendBarScores : nullptr, l.legendRoom, pass.size.width,
                         legendObstacles(l, pass.size), l.caps.legend, axisTitleLines(l));
    if (box.width > 0 || box.height > 0) pass.hitMap.legend = box;
}

}  // namespace lumetrax
