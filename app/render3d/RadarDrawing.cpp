// The radar chart: one spoke per row of the longest plot, clockwise from twelve o'clock, polygon
// rings at the ticks of an automatic radial scale that always includes 0, the axis names, one
// translucent closed polygon per plot with its markers, and a legend strip at the right (its rows
// below the chart where the strip shows no name). The strip is kept free whenever a legend text
// exists, also while the legend is hidden, so that switching the legend does not move the chart;
// rows below the chart are set only for a legend that is shown, a hidden one keeping no more room
// than its strip would.
//
// A chart of very many axes (a row each, 10^6 of them) is measured without setting every name
// and, on a bitmap, drawn from what its pixels can show: spokes closer together than half their
// width at the rim, and names whose places lie within a fraction of a pixel of the last one drawn,
// add nothing to the solid disc and ring of ink they already make. Vector output is drawn so on
// the printer's grid, 1/1200 inch, where that leaves anything out.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/graph/furniture/LegendColumn.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

// Below this many names each is measured by setting it.
constexpr std::size_t namesMeasuredOneByOne = 4096;
// Up to this many names, those that would meet are thinned to every second (third …) one.
constexpr std::size_t namesThinnedAtMost = 72;

// Whether the name is set as one plain run of printable ASCII: no markup can start in it.
bool plainASCII(const std::string& name) {
    if (name.size() > 256) return false;
    for (char c : name)
        if (c < 0x20 || c > 0x7E || c == '\\' || c == '^' || c == '_') return false;
    return true;
}

// The name of axis i, written into `buffer` where it is made rather than stored: a chart of
// 10^6 axes would otherwise hold 10^6 strings, whose memory alone costs more than drawing them.
class AxisNames {
public:
    AxisNames(const std::vector<std::string>* categories, std::size_t count) : categories_(categories), count_(count) {}

    std::size_t size() const { return count_; }
    const std::string& operator()(std::size_t i, std::string& buffer) const {
        if (categories_ && i < categories_->size()) return (*categories_)[i];
        buffer = std::to_string(i + 1);
        return buffer;
    }

private:
    const std::vector<std::string>* categories_;
    std::size_t count_;
};

// The widths of plain ASCII names as the sum of their characters' widths and of what each
// neighbouring pair adds (kerning, a ligature), each character and pair set the first time it
// occurs. Pango gives widths in whole 1/1024 points, so a sum is exact, and it is the width of
// setting the name wherever the font sets names pair by pair, as it does without ligatures or
// contexts of more than two characters.
class CharacterSums {
public:
    CharacterSums(const TextService& service, const Font& font)
        : service_(service),
          font_(font),
          single_(128, -1),
          pair_(128 * 128, std::numeric_limits<double>::quiet_NaN()) {}

    // The sum for a plain ASCII name; −1 for any other name.
    double operator()(const std::string& name) {
        if (!plainASCII(name)) return -1.0;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const auto c = static_cast<unsigned char>(name[k]);
            if (single_[c] < 0) single_[c] = service_.width(std::string_view(&name[k], 1), font_);
            if (k == 0) continue;
            const auto b = static_cast<unsigned char>(name[k - 1]);
            if (double& kern = pair_[b * 128 + c]; std::isnan(kern))
                kern = service_.width(std::string_view(&name[k - 1], 2), font_) - single_[b] - single_[c];
        }
        double w = 0;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const auto c = static_cast<unsigned char>(name[k]);
            w += single_[c];
            if (k > 0) w += pair_[static_cast<unsigned char>(name[k - 1]) * 128 + c];
        }
        return w;
    }

    // The sum from what is already set: −1 for a name that is not plain ASCII, NaN where a
    // character or pair of it has not been set yet. Sets nothing, so that threads may ask at once.
    double known(const std::string& name) const {
        if (!plainASCII(name)) return -1.0;
        double w = 0;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const auto c = static_cast<unsigned char>(name[k]);
            w += single_[c] < 0 ? std::numeric_limits<double>::quiet_NaN() : single_[c];
            if (k > 0) w += pair_[static_cast<unsigned char>(name[k - 1]) * 128 + c];
        }
        return w;
    }

private:
    const TextService& service_;
    Font font_;
    std::vector<double> single_, pair_;
};

// How many slices inSlices makes of `count` indices: up to `mostThreads`, each of 2^17 indices at
// least.
std::size_t slicesOf(std::size_t count, std::size_t mostThreads = 4) {
    return threadsFor(count, std::size_t{1} << 17, mostThreads);
}

// Calls work(slice, from, to) over slices of [0, count), numbered from 0, each slice but the first
// on a thread of its own: 10^6 vertices (a sine and a cosine each) or names to measure took longer
// than drawing what they make.
template <class Work>
void inSlices(std::size_t count, const Work& work, std::size_t mostThreads = 4) {
    const std::size_t threads = slicesOf(count, mostThreads);
    const std::size_t slice = (count + threads - 1) / threads;
    onThreads(threads, [&](std::size_t t) { work(t, std::min(count, t * slice), std::min(count, (t + 1) * slice)); });
}

// The names whose sums could make them the widest: those of the largest sums, as many as `kept`
// holds, smallest sum first (a heap), each within the tolerance of the largest sum at its turn;
// `passedOver` is the largest sum of those not kept.
struct WidestCandidates {
    static constexpr std::size_t keptAtMost = 4096;
    std::vector<std::pair<double, std::size_t>> kept;
    double largest = 0, passedOver = -1;

    void offer(double e, std::size_t i, double tolerance) {
        constexpr auto smallestFirst = std::greater<>();
        largest = std::max(largest, e);
        if (e < largest - tolerance) return;
        if (kept.size() == keptAtMost) {
            if (!(e > kept.front().first)) {
                passedOver = std::max(passedOver, e);
                return;
            }
            std::pop_heap(kept.begin(), kept.end(), smallestFirst);
            passedOver = std::max(passedOver, kept.back().first);
            kept.pop_back();
        }
        kept.push_back({e, i});
        std::push_heap(kept.begin(), kept.end(), smallestFirst);
    }
};

// The width of the widest name in `font`. Many names are measured without setting each: by their
// character sums; only the names that could be the widest by that sum are set, and a sample of
// the others checks that the sums agree with setting. Should one not, every name is set. The
// first names are summed here, setting their characters and pairs; the rest in slices side by
// side from what is set, each slice leaving to this thread the names it cannot sum (a character
// or pair not yet set, not plain ASCII) and those of the sample. Should the names kept fall short
// of every one within the tolerance of the largest sum, the names are gone through again.
double widestName(const PlotRenderer& renderer, const AxisNames& names, const Font& font) {
    std::string buffer;
    auto exact = [&](const std::string& name) { return renderer.markupSize(name, font).width; };
    auto everyName = [&] {
        double w = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            StopCheck::at(i, StopCheck::paints);
            w = std::max(w, exact(names(i, buffer)));
        }
        return w;
    };
    if (names.size() <= namesMeasuredOneByOne) return everyName();
    CharacterSums estimate(renderer.texts(), font);
    const double tolerance = 0.25 * font.size;
    const std::size_t stride = names.size() / 64;
    double widest = 0;
    // Sums one name here; false where the sums do not hold for this font.
    WidestCandidates here;
    auto sumHere = [&](std::size_t i) {
        const std::string& name = names(i, buffer);
        const double e = estimate(name);
        if (e < 0) {
            widest = std::max(widest, exact(name));
            return true;
        }
        if (i % stride == 0 && std::abs(exact(name) - e) > 0.5 * tolerance) return false;
        here.offer(e, i, tolerance);
        return true;
    };
    const std::size_t first = std::min(names.size(), namesMeasuredOneByOne);
    for (std::size_t i = 0; i < first; ++i) {
        StopCheck::at(i, StopCheck::paints);
        if (!sumHere(i)) return everyName();
    }
    const std::size_t rest = names.size() - first;
    const StopCheck::Shared stop;
    std::vector<WidestCandidates> slices(slicesOf(rest));
    std::vector<std::vector<std::size_t>> leftOver(slices.size());
    inSlices(rest, [&](std::size_t slice, std::size_t from, std::size_t to) {
        std::string own;
        WidestCandidates& found = slices[slice];
        std::vector<std::size_t>& left = leftOver[slice];
        for (std::size_t i = first + from; i < first + to && !stop.stoppedAt(i, StopCheck::shapes); ++i) {
            const double e = estimate.known(names(i, own));
            if (!(e >= 0) || i % stride == 0)
                left.push_back(i);
            else
                found.offer(e, i, tolerance);
        }
    });
    TaskControl::check();
    StopCheck::Counter summed(StopCheck::paints);
    for (const std::vector<std::size_t>& left : leftOver)
        for (std::size_t i : left) {
            summed.step();
            if (!sumHere(i)) return everyName();
        }
    double largest = here.largest, passedOver = here.passedOver;
    for (const WidestCandidates& found : slices) {
        largest = std::max(largest, found.largest);
        passedOver = std::max(passedOver, found.passedOver);
    }
    if (passedOver >= largest - tolerance) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            StopCheck::at(i, StopCheck::shapes);
            const std::string& name = names(i, buffer);
            if (estimate(name) >= largest - tolerance) widest = std::max(widest, exact(name));
        }
        return widest;
    }
    slices.push_back(std::move(here));
    for (const WidestCandidates& found : slices)
        for (const auto& [e, i] : found.kept)
            if (e >= largest - tolerance) widest = std::max(widest, exact(names(i, buffer)));
    return widest;
}

// How a name stands at its anchor on the ring: fractions of its box put at the anchor, left
// edge (0), centre (0.5) or right edge (1) and top, middle or bottom, by the axis' direction.
std::array<double, 2> anchoringOf(Point u) {
    const double ax = u.x > 0.2 ? 0 : u.x < -0.2 ? 1 : 0.5;
    const double ay = u.y > 0.2 ? 0 : u.y < -0.2 ? 1 : 0.5;
    return {ax, ay};
}

// The room a name has beside a chart of radius R in the rectangle P, anchored at 1.06 R along its
// axis: as wide and as high as reaches from the anchor, the way the name stands, to P's edges.
Size nameRoom(Point u, const Rect& P, double R) {
    const std::array<double, 2> a = anchoringOf(u);
    const Point anchor{P.midX() + 1.06 * R * u.x, P.midY() + 1.06 * R * u.y};
    auto room = [](double at, double from, double to, double fraction) {
        if (fraction == 0) return to - at;
        if (fraction == 1) return at - from;
        return 2 * std::min(at - from, to - at);
    };
    return {std::max(0.0, room(anchor.x, P.minX(), P.maxX(), a[0])),
            std::max(0.0, room(anchor.y, P.minY(), P.maxY(), a[1]))};
}

// The axis names of a chart of few axes set each in its room, all in one size: as they are where
// they fit; else each on as few lines as hold it (up to as many as its room's height takes at the
// floor, and three) at the largest size at which all fit, down to the floor; at the floor on those
// lines shortened where nothing else holds one. As category names are set, with the same steps.
std::vector<std::vector<MeasuredText>> setNames(const PlotRenderer& renderer, const AxisNames& names, const Font& font,
                                                const std::vector<Size>& rooms) {
    const TextService& service = renderer.texts();
    const std::size_t n = names.size();
    const double floorScale = std::min(1.0, renderer.labelFloorSize(font) / font.size);
    std::string buffer;
    std::vector<MeasuredText> made(n);
    std::vector<TextLines::Pieces> pieces(n);
    std::vector<int> most(n, 1);
    std::vector<std::vector<TextLines::Wrap>> wraps(n);
    double scale = 1;
    for (std::size_t i = 0; i < n; ++i) {
        StyledText text = PlotRenderer::attributed(names(i, buffer), font, Color::black(), service);
        const Size size = service.size(text);
        made[i] = {std::move(text), size};
        if (size.width <= rooms[i].width) continue;
        // The largest size at which the name fits on the lines its room takes.
        pieces[i] = TextLines::pieces(made[i].text, service);
        const double floorLine = std::max(pieces[i].height * floorScale, 1e-9);
        most[i] = std::clamp(static_cast<int>(std::floor(rooms[i].height / floorLine)), 1, LabelRoom::mostNameLines);
        double best = 0;
        for (int lines = 1; lines <= most[i]; ++lines) {
            wraps[i].push_back(TextLines::narrowest(pieces[i], lines));
            const double w = wraps[i].back().widest;
            best = std::max(best, w > rooms[i].width ? rooms[i].width / w : 1.0);
        }
        scale = std::min(scale, best);
    }
    scale = std::max(scale, floorScale);
    std::vector<std::vector<MeasuredText>> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double width = rooms[i].width;
        if (wraps[i].empty()) {
            out[i] = {scale < 1 ? TextLines::scaled(made[i], scale) : made[i]};
            continue;
        }
        bool set = false;
        for (const TextLines::Wrap& wrap : wraps[i]) {
            if (wrap.widest * scale > width) continue;
            out[i] = TextLines::lines(made[i].text, pieces[i], wrap, service);
            if (scale < 1)
                for (MeasuredText& line : out[i]) line = TextLines::scaled(line, scale);
            set = true;
            break;
        }
        if (set) continue;
        // At the floor on its lines, shortened.
        TextLines::Pieces small = pieces[i];
        for (double& w : small.widths) w *= scale;
        for (double& w : small.blanks) w *= scale;
        small.height *= scale;
        out[i] = TextLines::filled(TextLines::scaled(made[i].text, scale), small, most[i], width, service);
    }
    return out;
}

}  // namespace

void PlotRenderer::drawRadar(const std::vector<Prepared>& prepared, const Rect& area, const Font& font,
                             const Font& legendFont, DrawingContext& ctx, HitMap& hit, RoleSizes* taken) const {
    const double ps = font.size;
    std::size_t n = 0;
    for (const Prepared& plot : prepared) n = std::max(n, plot.series.y.size());
    if (n < 3) return;

    const std::vector<std::string>* categories = nullptr;
    for (const Prepared& plot : prepared)
        if (plot.series.categories && !plot.series.categories->empty()) {
            categories = &*plot.series.categories;
            break;
        }
    const AxisNames names(categories, n);

    std::optional<double> low, high;
    for (const Prepared& plot : prepared)
        for (double y : plot.series.y) {
            low = std::min(low.value_or(y), y);
            high = std::max(high.value_or(y), y);
        }
    // The centre stands for 0 unless some value lies below it.
    const double dmin = std::min(low.value_or(0.0), 0.0);
    double dmax = high.value_or(1.0);
    if (dmax <= dmin) dmax = dmin + 1;
    const AxisSpec scaleSpec("", true, 0, 1, true, 0.2, 1, false, false, false, true);
    const ResolvedAxis scale = AxisScale::resolve(scaleSpec, dmin, dmax, std::nullopt, 0);
    const double lo = scale.lo, hi = scale.hi;
    // Values, the scale's ends and their difference near the largest double would overflow
    // R (v − lo) / (hi − lo): it is worked out on them times a power of two that brings the
    // larger end below 1. Such a factor scales exactly, so that where nothing overflows or falls
    // below the normal doubles the radii are the same to the last bit. Ends among the subnormal
    // doubles are raised no further than a normal factor goes.
    int exponent = 0;
    if (const double larger = std::max(std::abs(lo), std::abs(hi)); std::isfinite(larger))
        std::frexp(larger, &exponent);
    const double shrink = std::ldexp(1.0, -std::max(exponent, -1020));
    const double loShrunk = lo * shrink, spanShrunk = hi * shrink - loShrunk;

    // The legend strip: its sample and gaps (3 of the size) beside the widest name, taking no
    // more than a quarter of the area's width where it can help it, and as many rows as its
    // height holds. In a figure its rows are set no larger than the figure's one legend size, and
    // where they must be set smaller still, the figure takes that size.
    std::vector<std::string> legendNames;
    for (const Prepared& plot : prepared) legendNames.push_back(legendName(plot.spec));
    double W = 0;
    double below = 0;  // the height of rows set below the chart instead
    LegendColumn::Rows strip;
    if (!(prepared.size() == 1 && legendNames.front().empty())) {
        const Size room{0.5 * LabelRoom::labelShare * area.width, area.height};
        const double largest = roleSizes ? roleSizes->legend : INFINITY;
        auto rowsIn = [&](double width, const Font& f, double most) {
            return LegendColumn::laidOut(
                *this, legendNames, [](std::size_t) { return std::size_t{0}; }, f, {width, room.height}, 3, 1.5, 0.5,
                most);
        };
        strip = rowsIn(room.width, legendFont, largest);
        // Held to a figure's size, names the quarter cannot show apart take the width a chart
        // whose height bounds it leaves free beside it and its names (its radius stays what the
        // area's height gives it); where that is too little, they are set smaller, as little as
        // shows them (the figure then takes that size), before the legend is left out.
        const double held = std::min(largest, legendFont.size);
        if (roleSizes && std::isfinite(held) && strip.shown() == 0) {
            if (n <= namesMeasuredOneByOne) {
                const double sheetSide = std::min(area.maxX() + area.minX(), area.maxY() + area.minX());
                const double radius = std::max(area.height / 2 - 1.6 * ps, (1 - LabelRoom::labelShare) / 2 * sheetSide);
                const double free = std::min(LabelRoom::labelShare * area.width,
                                             area.width - 2 * (radius + widestName(*this, names, font) + 8));
                const double wider = free - room.width;
                for (int k = 1; k <= 4 && wider > 0 && strip.shown() == 0; ++k)
                    strip = rowsIn(room.width + 0.25 * k * wider, legendFont, largest);
            }
            // No smaller than the page's text floor: a row under it would not be drawn. A hidden
            // legend draws no row, and keeps the strip it has always kept.
            const double floor = graph.legend.visible ? textFloor() : 0.0;
            for (int k = 1; k <= 8 && strip.shown() == 0 && held * (1 - 0.025 * (k - 1)) > floor; ++k) {
                const double size = std::max(floor, held * (1 - 0.025 * k));
                strip = rowsIn(room.width, resized(legendFont, size), size);
            }
        }
        // A graph alone (an inset gives its chart the room first, and a figure's panels hold their
        // charts' labels at its one size) whose quarter shows not even one name lets its names
        // take up to the share any chart's labels may take, the chart smaller, before the legend
        // is left out.
        if (depth == 0 && !roleSizes && !taken && strip.shown() == 0) {
            const double widest = LabelRoom::labelShare * area.width;
            for (int k = 1; k <= 4 && strip.shown() == 0 && widest > room.width; ++k)
                strip = rowsIn(room.width + 0.25 * k * (widest - room.width), legendFont, largest);
        }
        // Where the strip beside the chart shows not even one name, the rows stand below the chart
        // across the whole width, at the legend's size: as many as the room under a chart whose
        // width bounds it holds, at least the first with the count of the others, the chart
        // giving up the height of those. A hidden legend takes none of it, nor does one whose size
        // lies under the page's text floor: its names would not be drawn, only their samples.
        if (graph.legend.visible && depth == 0 && strip.shown() == 0 && n <= namesMeasuredOneByOne &&
            held >= textFloor() * (1 - 1e-9)) {
            const double q = held;
            const Font rowFont = resized(legendFont, q);
            const double spare = area.height - 2 * (area.width / 2 - widestName(*this, names, font) - 8) - 3.2 * ps;
            const double fit = std::floor((spare / q - 0.5) / 1.5 + 1e-9);
            const auto lines =
                static_cast<std::size_t>(std::max(fit, std::min(2.0, static_cast<double>(legendNames.size()))));
            const LegendColumn::Rows row = LegendColumn::laidOut(
                *this, legendNames, [](std::size_t) { return std::size_t{0}; }, rowFont,
                {area.width, (0.5 + 1.5 * static_cast<double>(lines)) * q}, 3, 1.5, 0.5, q, q);
            if (row.shown() > 0) {
                strip = row;
                below = (0.5 + 1.5 * static_cast<double>(strip.lines())) * q;
            }
        }
        if (strip.shown() > 0 && below == 0) W = strip.textWidth + 3 * strip.font.size;
    }
    // Measured: the strip's size, and the size the axis names take beside it (below).
    if (taken) {
        if (graph.legend.visible && strip.shown() > 0) taken->legend = strip.font.size;
        if (n > namesMeasuredOneByOne) return;
    }
    Rect P{area.minX(), area.minY(), area.width - W, area.height - below};

    // The axis names. The chart's radius leaves them their room beside it: the widest 8 points
    // from the area's side, one line above and below. Where that would leave the chart less than
    // its share of the page (about half its smaller side), a chart of few axes sets each name in
    // the room the chart of that share leaves it, and takes the radius that keeps every name in
    // the area. A chart of very many is a ring of names measured by its widest.
    auto angle = [n](std::size_t i) {
        return 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n) - std::numbers::pi / 2;
    };
    const Size sheet{area.maxX() + area.minX(), area.maxY() + area.minX()};
    const double R0 = std::min((1 - LabelRoom::labelShare) / 2 * std::min(sheet.width, sheet.height),
                               0.45 * std::min(P.width, P.height));
    const double L = widestName(*this, names, font);
    const double cx = P.midX(), cy = P.midY();
    double R = std::max(std::min(P.width / 2 - L - 8, P.height / 2 - 1.6 * ps), 10.0);
    std::optional<std::vector<std::vector<MeasuredText>>> set;
    if (n <= namesMeasuredOneByOne && R < R0) {
        std::vector<Size> rooms(n);
        std::vector<Point> anchors(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Point u{std::cos(angle(i)), std::sin(angle(i))};
            rooms[i] = nameRoom(u, P, R0);
            anchors[i] = {cx + 1.06 * R0 * u.x, cy + 1.06 * R0 * u.y};
        }
        // A name centred across its axis (above or below the chart) keeps clear of its neighbours'
        // anchors across, one centred along it (beside the chart) of theirs along.
        const double clear = TickLabelFit::clearanceShare * labelFloorSize(font);
        for (std::size_t i = 0; i < n; ++i) {
            const std::array<double, 2> a = anchoringOf({std::cos(angle(i)), std::sin(angle(i))});
            for (std::size_t j : {(i + n - 1) % n, (i + 1) % n}) {
                if (j == i) continue;
                if (a[0] == 0.5)
                    rooms[i].width =
                        std::min(rooms[i].width, std::max(0.0, 2 * std::abs(anchors[j].x - anchors[i].x) - clear));
                if (a[1] == 0.5)
                    rooms[i].height =
                        std::min(rooms[i].height, std::max(0.0, 2 * std::abs(anchors[j].y - anchors[i].y) - clear));
            }
        }
        set = setNames(*this, names, font, rooms);
        // The largest radius that keeps every name, as set, inside the area.
        R = std::min(P.width, P.height) / 2;
        for (std::size_t i = 0; i < n; ++i) {
            const Point u{std::cos(angle(i)), std::sin(angle(i))};
            const std::array<double, 2> a = anchoringOf(u);
            const Size block = TextLines::blockSize((*set)[i]);
            // Along each direction the box reaches `before` back from its anchor and `after` on.
            auto bound = [&](double unit, double half, double before, double after) {
                if (unit > 1e-9) R = std::min(R, (half - after) / (1.06 * unit));
                if (unit < -1e-9) R = std::min(R, (half - before) / (1.06 * -unit));
            };
            bound(u.x, P.width / 2, a[0] * block.width, (1 - a[0]) * block.width);
            bound(u.y, P.height / 2, a[1] * block.height, (1 - a[1]) * block.height);
        }
        R = std::max(R, 10.0);
    }
    // Measured only: names set smaller for want of room beside the chart and its strip take the
    // figure's tick labels with them.
    if (taken) {
        if (set)
            for (const std::vector<MeasuredText>& lines : *set)
                for (const MeasuredText& line : lines)
                    taken->tickLabels = std::min(taken->tickLabels, LabelRoom::madeSize(line, font.size));
        return;
    }
    auto rhoShrunk = [&](double v) { return R * (v - loShrunk) / spanShrunk; };
    auto rho = [&](double v) { return rhoShrunk(v * shrink); };
    auto point = [&](std::size_t i, double v) {
        const double a = angle(i), r = rho(v);
        return Point{cx + r * std::cos(a), cy + r * std::sin(a)};
    };

    // On a bitmap, drawn from what its pixels show; `grid` is its resolution. Vector output is
    // drawn from what the printer's grid shows (`thins`), without what a bitmap alone may leave
    // out. Nothing clips the chart but the page, which the special frame leaves a margin of
    // area.minX() inside of at its left, right and bottom.
    const bool bitmap = std::isfinite(thinningGrid(ctx));
    // The outlines, the rings and the names keep to the same grid.
    const double grid = bitmap ? thinningGrid(ctx) : vectorThinningGrid(ctx);
    const bool thins = std::isfinite(grid);
    const Rect page{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    // The direction of an axis (the same arithmetic as `point`), worked out where it is needed:
    // a list of 10^6 directions costs more to fill than working them out again.
    auto unit = [&](std::size_t i) { return Point{std::cos(angle(i)), std::sin(angle(i))}; };
    auto along = [&](std::size_t i, double v) {
        const double r = rho(v);
        const Point u = unit(i);
        return Point{cx + r * u.x, cy + r * u.y};
    };
    auto squared = [](Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };

    // Each plot's polygon: its corners, and where very many are thinned the outline thinned from
    // them per sector round the centre and per column and row of the grid. With very many axes they are
    // worked out on other threads while this one draws the grid and the names, which they do not
    // depend on: 10^6 corners and their thinning took about as long as the names.
    struct Polygon {
        std::vector<Point> vertices, outline;
        bool thinned = false;
    };
    // The drawing's stop signal, which the threads below read to leave their share early and the
    // thread ahead answers to as the drawing's own does.
    const StopCheck::Shared stop;
    TaskControl::State* const drawing = TaskControl::current();
    auto polygonsOf = [&, cx, cy](std::size_t mostThreads) {
        std::vector<Polygon> polygons(prepared.size());
        for (std::size_t p = 0; p < prepared.size(); ++p) {
            TaskControl::check();
            const std::vector<double>& y = prepared[p].series.y;
            if (y.size() < 2) continue;
            Polygon& polygon = polygons[p];
            std::vector<Point>& vertices = polygon.vertices;
            vertices = reservedForFilling<Point>(y.size() + 1);
            vertices.resize(y.size());
            // The direction turns by the same angle from axis to axis: it is worked out afresh
            // at every 64th axis and turned on from there in between (a rotation each, far
            // cheaper than a cosine and a sine; 63 turns stray some 10^-14 of the radius).
            const double turn = 2 * std::numbers::pi / static_cast<double>(n);
            const double turnCos = std::cos(turn), turnSin = std::sin(turn);
            inSlices(
                y.size(),
                [&](std::size_t, std::size_t from, std::size_t to) {
                    for (std::size_t k = from; k < to && !stop.stopped();) {
                        Point u = unit(k);
                        for (const std::size_t end = std::min(to, k + 64); k < end; ++k) {
                            const double r = rho(y[k]);
                            vertices[k] = {cx + r * u.x, cy + r * u.y};
                            u = {u.x * turnCos - u.y * turnSin, u.x * turnSin + u.y * turnCos};
                        }
                    }
                },
                mostThreads);
            TaskControl::check();
            if (!thins || vertices.size() <= namesMeasuredOneByOne) continue;
            vertices.push_back(vertices.front());
            const bool fewer = CurveStroke::thinOutline(vertices, {cx, cy}, grid, polygon.outline);
            vertices.pop_back();
            // Vector output keeps its corners where nothing was left out of them.
            polygon.thinned = bitmap || fewer;
        }
        return polygons;
    };
    std::future<std::vector<Polygon>> polygonsAhead;
    if (thins && n > namesMeasuredOneByOne) {
        // Three threads beside this one at most.
        try {
            // Under the drawing's stop signal: a drawing let go of does not wait at the future's end
            // for outlines nobody will draw.
            polygonsAhead = std::async(std::launch::async, [&] {
                std::optional<TaskControl::Scope> scope;
                if (drawing) scope.emplace(*drawing, false);
                return polygonsOf(std::size_t{3});
            });
        } catch (const std::system_error&) {
            // No thread to be had: they are worked out here when drawn.
        }
    }

    // The grid's state stays in force until the plots and the legend are drawn.
    ctx.saveGState();
    ctx.setStrokeColor({0.8, 0.8, 0.8, 1});
    ctx.setLineWidth(0.5);
    std::vector<Point> ring;
    // Where thinned, a ring of very many corners is drawn through every m-th of them, m as large
    // as keeps each chord within a sixteenth of a cell of the grid of the corners it passes by
    // (r (1 - cos(θ/2)) for a chord over the angle θ), and eight corners at least. On vector
    // output only where the corners at the rim stand closer together than a cell.
    const bool manyAxes = thins && n > namesMeasuredOneByOne &&
                          (bitmap || 2 * std::numbers::pi * rho(hi) * grid < static_cast<double>(n));
    auto ringThrough = [&](double t) {
        const double r = rho(t), sagitta = 0.0625 / grid;
        const double chord = r > sagitta ? 2 * std::acos(1 - sagitta / r) : 2 * std::numbers::pi;
        const auto step = static_cast<std::size_t>(chord / (2 * std::numbers::pi) * static_cast<double>(n));
        const std::size_t m = std::clamp<std::size_t>(step, 1, n / 8);
        ring.clear();
        for (std::size_t k = 0; k < n; k += m) ring.push_back(along(k, t));
        ring.push_back(along(0, t));
    };
    // Where thinned, a spoke whose end lies within half the line width of the last one drawn adds
    // nothing: the two cover everything between them, out to the rim. Where every two
    // neighbouring spokes end that close, no point between them lies farther than a quarter of
    // the line width from both, and together they paint the polygon of their ends whole: it is
    // filled instead (in the colour they are stroked in), which spares cairo thousands of strokes
    // meeting at the centre.
    const double spacing = 0.25;
    const bool fan = manyAxes && 2 * std::numbers::pi * rho(hi) / static_cast<double>(n) < spacing;
    if (fan) {
        ringThrough(hi);
        ctx.saveGState();
        ctx.setFillColor({0.8, 0.8, 0.8, 1});
        ctx.addLines(ring);
        ctx.drawPath(PathDrawingMode::fill);
        ctx.restoreGState();
    }
    for (double t : scale.major) {
        if (!(t > lo + 1e-12)) continue;
        if (manyAxes) {
            ringThrough(t);
            ctx.addLines(ring);
            continue;
        }
        ctx.move(point(0, t));
        for (std::size_t k = 1; k <= n; ++k) ctx.addLine(point(k % n, t));
    }
    Point last{std::numeric_limits<double>::infinity(), 0};
    for (std::size_t i = 0; i < n && !fan; ++i) {
        StopCheck::at(i, StopCheck::shapes);
        const Point end = along(i, hi);
        if (thins && i + 1 < n && squared(end, last) < spacing * spacing) continue;
        ctx.move({cx, cy});
        ctx.addLine(end);
        last = end;
    }
    ctx.strokePath();

    // The names of a chart of few axes as they stand round it: where two would meet, every second
    // (third …) is drawn.
    const double nameRadius = rhoShrunk(hi * shrink + 0.06 * spanShrunk);
    std::vector<bool> nameShown;
    std::vector<Rect> nameBoxesShown;
    if (!manyAxes && n <= namesThinnedAtMost) {
        std::string text;
        std::vector<std::optional<Rect>> nameBoxes(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Point u = unit(i);
            const std::array<double, 2> a = anchoringOf(u);
            const Point anchor{cx + nameRadius * u.x, cy + nameRadius * u.y};
            if (set) {
                const Size block = TextLines::blockSize((*set)[i]);
                nameBoxes[i] =
                    Rect{anchor.x - a[0] * block.width, anchor.y - a[1] * block.height, block.width, block.height};
            } else {
                nameBoxes[i] = markupBox(names(i, text), font, anchor, a[0], a[1]);
            }
        }
        nameShown = TextPlacer::shownLabels(nameBoxes, page, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (nameShown[i]) nameBoxesShown.push_back(*nameBoxes[i]);
    }

    // Ring labels that would meet on a small chart are thinned, and those that would meet a name
    // are left out.
    // In a figure at the one size of its panels' tick labels, as the names are.
    const Font ringFont = resized(font, roleSizes ? ps : std::max(0.8 * ps, textFloor()));
    const std::size_t rings = std::min(scale.major.size(), scale.labels.size());
    std::vector<std::optional<Rect>> ringBoxes(rings);
    for (std::size_t j = 0; j < rings; ++j)
        if (const double t = scale.major[j]; t > lo + 1e-12)
            if (const Rect box = markupBox(scale.labels[j], ringFont, {cx + 3, cy - rho(t)}, 0, 0.5);
                box.minX() >= page.minX() && box.maxX() <= page.maxX() && box.minY() >= page.minY() &&
                box.maxY() <= page.maxY() &&
                std::ranges::none_of(nameBoxesShown, [&](const Rect& r) { return TextPlacer::meet(r, box); }))
                ringBoxes[j] = box;
    const LabelThinning ringThinning =
        TickLabelFit::thinned(ringBoxes, TickLabelFit::stackedClearanceShare * ringFont.size, scale.major);
    for (std::size_t j = 0; j < rings; ++j) {
        const double t = scale.major[j];
        if (t > lo + 1e-12 && ringBoxes[j] && ringThinning.shows(j))
            drawMarkup(scale.labels[j], ringFont, Color::darkGray(), {cx + 3, cy - rho(t)}, 0, 0.5, ctx);
    }

    // On a bitmap, where names stand less than a fraction of a pixel apart they overlap into a
    // ring of ink: one is drawn per that fraction of a pixel along the ring, with every name
    // where the way they are anchored changes. On vector output the ring's edges are the names'
    // first and last characters: of the names within half a cell of the printer's grid of the
    // first of them (a run), anchored alike, one is drawn for each width, first and last
    // character they come in, so that every name left out lies within a cell of one drawn that
    // is as wide and starts and ends as it does. Names not plain ASCII are all drawn.
    const double nameSpacing = bitmap ? 0.125 / grid : thins ? 0.5 / grid : 0;
    auto code = [](std::array<double, 2> a) { return static_cast<int>(2 * a[0]) * 3 + static_cast<int>(2 * a[1]); };
    // The names after a drawn one that certainly stand nearer to it than the spacing: their
    // anchors lie at most the radius times 2π k / n from it along the ring, and no nearer in a
    // straight line. They are passed over at once where the name at the far end is anchored as
    // the drawn one: the anchoring changes at angles far apart, not twice within a pixel.
    const double certainlyNearer =
        bitmap ? std::floor(0.999 * nameSpacing * static_cast<double>(n) / (2 * std::numbers::pi * nameRadius)) : 0;
    const std::size_t passed = certainlyNearer >= 2 && certainlyNearer < static_cast<double>(n)
                                   ? static_cast<std::size_t>(certainlyNearer)
                                   : 0;
    // On a bitmap with very many names, a plain ASCII name is measured by its character sums
    // instead of being set once to be measured and again to be drawn, where names spread round
    // the ring, set one by one, come out styled as one plain run and measured exactly as their
    // sums and the font's height give.
    const TextService& service = texts();
    const TextService::FontMetrics nameMetrics = service.metrics(font);
    const double nameHeight = std::max(nameMetrics.ascender, 0.0) + std::max(-nameMetrics.descender, 0.0);
    auto plainName = [&](const std::string& name) {
        StyledText text;
        text.runs.push_back({name, font, Color::black(), std::nullopt});
        return text;
    };
    CharacterSums sums(service, font);
    std::string buffer;
    bool bySums = manyAxes;
    constexpr std::size_t namesChecked = 64;
    for (std::size_t k = 0; bySums && k < namesChecked; ++k) {
        const std::string& name = names(k * (n / namesChecked) + k % (n / namesChecked), buffer);
        const double w = sums(name);
        if (w < 0) continue;
        const StyledText set = attributed(name, font, Color::black(), service);
        bySums = set == plainName(name) && service.size(set) == Size{w, nameHeight};
    }
    // Whether the widest name may reach past the page's edge from where the names stand: then each
    // is looked at, and one the page cannot hold whole is left out.
    auto onPage = [&](const Rect& box) {
        return box.minX() >= page.minX() && box.maxX() <= page.maxX() && box.minY() >= page.minY() &&
               box.maxY() <= page.maxY();
    };
    const double reach = nameRadius + L + 2 * ps;
    const bool namesMayLeave =
        cx - reach < page.minX() || cx + reach > page.maxX() || cy - reach < page.minY() || cy + reach > page.maxY();
    // Many names are drawn together in their order, as a bitmap can set them sooner so.
    constexpr std::size_t batchedNames = 1024;
    std::vector<DrawingContext::PlacedText> batch;
    Point lastName{std::numeric_limits<double>::infinity(), 0};
    int lastAnchor = -1;
    struct Ends {
        double width;
        char first, last;
        bool operator==(const Ends&) const = default;
    };
    std::vector<Ends> runEnds;
    StopCheck::Counter named(StopCheck::shapes);
    for (std::size_t i = 0; i < n; ++i) {
        named.step();
        const Point u = unit(i);
        const std::array<double, 2> a = anchoringOf(u);
        const Point anchor{cx + nameRadius * u.x, cy + nameRadius * u.y};
        const int anchoring = code(a);
        const bool next = i + 1 < n;
        if (!nameShown.empty() && !nameShown[i]) continue;
        if (bitmap && anchoring == lastAnchor && next && squared(anchor, lastName) < nameSpacing * nameSpacing)
            continue;
        const std::string& name = names(i, buffer);
        if (thins && !bitmap) {
            const double w = bySums && !name.empty() ? sums(name) : -1;
            const Ends ends{w, name.empty() ? '\0' : name.front(), name.empty() ? '\0' : name.back()};
            if (anchoring != lastAnchor || !next || squared(anchor, lastName) >= nameSpacing * nameSpacing) {
                runEnds.clear();
                lastName = anchor;
            } else if (w >= 0 && std::find(runEnds.begin(), runEnds.end(), ends) != runEnds.end()) {
                continue;
            }
            if (w >= 0) runEnds.push_back(ends);
        }
        if (manyAxes) {
            if (const double w = bySums ? sums(name) : -1; w >= 0) {
                batch.push_back({plainName(name), {w, nameHeight}, anchor, {-a[0], -a[1]}});
            } else {
                StyledText text = attributed(name, font, Color::black(), service);
                const Size size = service.size(text);
                batch.push_back({std::move(text), size, anchor, {-a[0], -a[1]}});
            }
            // A name the page cannot hold whole is left out.
            if (const DrawingContext::PlacedText& t = batch.back();
                namesMayLeave && !onPage({t.anchor.x + t.offset.x * t.size.width,
                                          t.anchor.y + t.offset.y * t.size.height, t.size.width, t.size.height}))
                batch.pop_back();
            if (batch.size() == batchedNames) {
                ctx.drawPlacedTexts(batch);
                batch.clear();
            }
        } else if (set) {
            // The name's lines as one block at its anchor, each line aligned in it as the block is.
            const std::vector<MeasuredText>& lines = (*set)[i];
            const Size block = TextLines::blockSize(lines);
            const Rect box{anchor.x - a[0] * block.width, anchor.y - a[1] * block.height, block.width, block.height};
            if (onPage(box)) {
                double y = box.y;
                for (const MeasuredText& line : lines) {
                    placeText(line.text, line.size, {anchor.x, y}, {-a[0], 0}, ctx);
                    y += line.size.height;
                }
            }
        } else if (!namesMayLeave || onPage(markupBox(name, font, anchor, a[0], a[1]))) {
            drawMarkup(name, font, Color::black(), anchor, a[0], a[1], ctx);
        }
        if (bitmap) lastName = anchor;
        lastAnchor = anchoring;
        if (passed > 0 && i + passed + 1 < n && code(anchoringOf(unit(i + passed))) == anchoring) i += passed;
    }
    ctx.drawPlacedTexts(batch);

    std::vector<Polygon> polygons = polygonsAhead.valid() ? polygonsAhead.get() : polygonsOf(std::size_t{4});
    for (std::size_t p = 0; p < prepared.size(); ++p) {
        const PlotSpec& spec = prepared[p].spec;
        if (prepared[p].series.y.size() < 2) continue;
        const Color color = Color::fromRGBA(spec.color);
        std::vector<Point>& vertices = polygons[p].vertices;

        ctx.setFillColor(color.withAlpha(spec.fillOpacity.value_or(0.15)));
        ctx.setStrokeColor(color);
        ctx.setLineWidth(spec.lineWidth);
        if (polygons[p].thinned && bitmap) {
            // Filled and outlined from the thinned polygon; the outline without what it paints
            // over (the join and cap in force, a miter and whatever cap, taken at their widest).
            // Nothing clips it but the page.
            const std::vector<Point>& outline = polygons[p].outline;
            ctx.addLines(outline);
            ctx.drawDensePath(PathDrawingMode::fill);
            CurveStroke::strokeOutline(ctx, outline, {spec.lineWidth, LineCap::square, LineJoin::miter}, color, grid,
                                       page);
            ctx.drawDensePath(PathDrawingMode::stroke);
        } else {
            // Vector output closes the thinned outline, which ends where it starts, as it closes
            // the corners.
            std::span<const Point> corners = vertices;
            if (polygons[p].thinned) {
                corners = polygons[p].outline;
                if (corners.size() > 1 && corners.front() == corners.back())
                    corners = corners.first(corners.size() - 1);
            }
            Path::Builder polygon;
            polygon.move(corners.front());
            for (std::size_t k = 1; k < corners.size(); ++k) polygon.addLine(corners[k]);
            polygon.closeSubpath();
            ctx.addPath(polygon.build());
            ctx.drawPath(PathDrawingMode::fillStroke);
        }

        if (spec.showPoints.value_or(true)) {
            // Vector output leaves out the very many markers that others cover whole.
            drawSymbols(spec, vertices, color, ctx, {0, 0}, page, true);
        }
        hit.curves.push_back({spec.id, std::move(vertices)});
    }

    if ((W > 0 || below > 0) && graph.legend.visible) {
        const double q = strip.font.size;
        const double width = below > 0 ? strip.textWidth + 3 * q : W;
        const double x0 = (below > 0 ? area.midX() + width / 2 : area.maxX()) - width + 0.5 * q;
        const double top = below > 0 ? area.maxY() - below : area.minY();
        double y = top + 0.5 * q;
        for (std::size_t i = 0; i < strip.lines(); ++i) {
            if (i < strip.shown()) {
                const PlotSpec& spec = prepared[i].spec;
                ctx.setStrokeColor(Color::fromRGBA(spec.color));
                ctx.setLineWidth(spec.lineWidth + 0.5);
                ctx.move({x0, y + 0.6 * q});
                ctx.addLine({x0 + 1.6 * q, y + 0.6 * q});
                ctx.strokePath();
            }
            const MeasuredText& text = i < strip.shown() ? strip.rows[i] : *strip.more;
            placeText(text.text, text.size, {x0 + 2 * q, y + 0.6 * q}, {0, -0.5}, ctx);
            y += 1.5 * q;
        }
        hit.legend = Rect{x0 - 4, top, width, y - top};
    }
    ctx.restoreGState();
}

}  // namespace lumetrax
