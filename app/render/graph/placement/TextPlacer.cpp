// The shared placement of a page's texts: names kept apart when shortened, a chart's legend beside
// or below it, labels left out where they would meet or cross their frame.
#include "app/render/graph/placement/TextPlacer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::TextPlacer {

namespace {

// A name may break after these: blanks and the marks that part its words.
bool partsWords(char c) {
    return c == ' ' || c == '-' || c == ',' || c == ';' || c == ':' || c == '/' || c == '(' || c == ')' || c == '.' ||
           c == '_';
}

// The characters shown of a set name, its ellipses left out.
std::string shownPart(const MeasuredText& name) {
    std::string s = name.text.string();
    const std::string e = TextLines::ellipsis;
    for (std::size_t at = s.find(e); at != std::string::npos; at = s.find(e)) s.erase(at, e.size());
    return s;
}

// An ellipsis in the text's first font and colour.
StyledText ellipsisOf(const StyledText& text) {
    TextRun mark;
    mark.text = TextLines::ellipsis;
    if (!text.runs.empty()) {
        mark.font = text.runs.front().font;
        mark.color = text.runs.front().color;
    }
    return StyledText{{std::move(mark)}};
}

// The ellipsis followed by the text.
StyledText joined(StyledText mark, const StyledText& text) {
    for (const TextRun& run : text.runs) mark.runs.push_back(run);
    return mark;
}

// The measure by which two places of a chart are weighed: the side it takes.
double chartSide(ChartShape shape, double width, double height) {
    if (!(width > 0) || !(height > 0)) return 0;
    switch (shape) {
        case ChartShape::triangle:
            return std::min(width, height / (std::sqrt(3.0) / 2));
        case ChartShape::round:
        case ChartShape::rectangle:
            break;
    }
    return std::min(width, height);
}

// The chart's own size in a room of this width and height.
Size chartSize(ChartShape shape, double width, double height) {
    const double side = chartSide(shape, width, height);
    switch (shape) {
        case ChartShape::rectangle:
            return {std::max(width, 0.0), std::max(height, 0.0)};
        case ChartShape::round:
            return {side, side};
        case ChartShape::triangle:
            return {side, side * std::sqrt(3.0) / 2};
    }
    return {side, side};
}

}  // namespace

bool meet(const Rect& a, const Rect& b, double clearance) {
    const double c = std::max(clearance, 0.0);
    return a.minX() < b.maxX() + c && b.minX() < a.maxX() + c && a.minY() < b.maxY() + c && b.minY() < a.maxY() + c;
}

bool within(const Rect& box, const Rect& frame) {
    constexpr double slack = 0.01;
    return box.minX() >= frame.minX() - slack && box.maxX() <= frame.maxX() + slack &&
           box.minY() >= frame.minY() - slack && box.maxY() <= frame.maxY() + slack;
}

std::size_t sharedBeginning(std::span<const std::string> names) {
    if (names.size() < 2) return 0;
    std::size_t common = names.front().size();
    for (const std::string& name : names.subspan(1)) {
        std::size_t k = 0;
        while (k < common && k < name.size() && name[k] == names.front()[k]) ++k;
        common = k;
    }
    const std::string& first = names.front();
    // A name that is wholly the beginning of another keeps its last word: the shared part ends
    // strictly within it.
    const bool whole =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.size() == common; });
    const std::size_t limit = whole && common > 0 ? common - 1 : common;
    // Back to the last place where a word ends within it: after a blank or a mark that parts
    // words, in Latin text.
    std::size_t word = limit;
    while (word > 0 && !partsWords(first[word - 1])) --word;
    const bool ascii = std::all_of(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(limit),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return word;
    // Chinese and Japanese part no words with blanks: a line may end between any two of their
    // characters, and a break beside one of their marks (before "（", after "、") parts more
    // plainly than one between two characters.
    auto pointAt = [&](std::size_t at) { return at < first.size() ? UnicodeText::decodeUtf8(first, at) : U'\0'; };
    auto pointBefore = [&](std::size_t end) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(first[start]) & 0xC0) == 0x80) --start;
        return UnicodeText::decodeUtf8(first, start);
    };
    auto wideMark = [](char32_t c) { return UnicodeText::isWide(c) && UnicodeText::isPunctuation(c); };
    std::size_t beside = 0, between = 0;
    for (std::size_t end : UnicodeText::lineBreaks(first)) {
        if (end == 0 || end > limit) continue;
        const char32_t before = pointBefore(end);
        if (wideMark(before) || wideMark(pointAt(end)))
            beside = end;
        else if (UnicodeText::isWide(before))
            between = end;
    }
    if (word > 0 || beside > 0) return std::max(word, beside);
    return between;
}

StyledText withoutBeginning(const StyledText& text, std::size_t shared) {
    const std::string whole = text.string();
    std::size_t start = std::min(shared, whole.size());
    while (start < whole.size() && whole[start] == ' ') ++start;
    return joined(ellipsisOf(text), TextLines::slice(text, start, whole.size()));
}

std::optional<std::vector<MeasuredText>> distinctNames(std::span<const StyledText> names, double width,
                                                       const TextService& service,
                                                       std::span<const std::string> others) {
    std::vector<MeasuredText> set;
    set.reserve(names.size());
    bool allFit = true;
    for (const StyledText& name : names) {
        set.push_back({name, service.size(name)});
        allFit = allFit && set.back().size.width <= width * (1 + 1e-9);
    }
    if (allFit) return set;

    std::vector<std::string> strings;
    for (const StyledText& name : names) strings.push_back(name.string());
    auto tooWide = [&](std::size_t i) { return service.size(names[i]).width > width * (1 + 1e-9); };
    // Whether two names as set read alike: the same, or one cut at its end the beginning of the
    // other ("…West" shows its end whole and does not read as "…West North Central").
    auto alike = [&](std::size_t i, std::size_t j) {
        const std::string a = shownPart(set[i]), b = shownPart(set[j]);
        const bool aCut = set[i].text.string().ends_with(TextLines::ellipsis) && a != strings[i];
        const bool bCut = set[j].text.string().ends_with(TextLines::ellipsis) && b != strings[j];
        if (a == b) return strings[i] != strings[j];
        return (aCut && a.size() < b.size() && b.compare(0, a.size(), a) == 0) ||
               (bCut && b.size() < a.size() && a.compare(0, b.size(), b) == 0);
    };
    // First each name too wide loses its end.
    std::vector<bool> wide(set.size(), false);
    for (std::size_t i = 0; i < set.size(); ++i) {
        wide[i] = tooWide(i);
        if (wide[i]) set[i] = TextLines::shortened(names[i], width, service);
    }
    // Whether a name as set reads as the beginning of another text of its frame.
    auto readsAsOther = [&](std::size_t i) {
        const std::string a = shownPart(set[i]);
        if (a == strings[i] || a.empty()) return false;
        return std::any_of(others.begin(), others.end(), [&](const std::string& o) {
            return a.size() < o.size() && o.compare(0, a.size(), a) == 0;
        });
    };
    // Those that then read like another keep what tells them apart instead. A name that reads as
    // another text of its frame only, not as another name, keeps its cut where what tells it
    // apart would not show legibly: a name dropped for a title costs more than a title's echo.
    std::vector<bool> apart(set.size(), false), titleOnly(set.size(), false);
    for (std::size_t i = 0; i < set.size(); ++i) {
        for (std::size_t j = 0; wide[i] && j < set.size() && !apart[i]; ++j) apart[i] = j != i && alike(i, j);
        titleOnly[i] = !apart[i] && wide[i] && readsAsOther(i);
        apart[i] = apart[i] || titleOnly[i];
    }
    // Whether a name as set fits and shows enough of itself to read as itself.
    auto legible = [&](std::size_t i) {
        if (set[i].size.width > width) return false;
        const std::size_t own = UnicodeText::characterCount(shownPart(set[i]));
        return own > 0 && own >= std::min(LabelRoom::fewestShown, UnicodeText::characterCount(strings[i]));
    };
    // The beginning each name set apart drops (0: none), so that the others that share it drop it
    // too: one legend cuts its names evenly.
    std::vector<std::size_t> dropped(set.size(), 0);
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (!apart[i]) continue;
        const MeasuredText cut = set[i];
        // The beginning this name shares with the one most like it.
        std::size_t shared = 0;
        for (std::size_t j = 0; j < strings.size(); ++j)
            if (j != i && strings[j] != strings[i])
                shared = std::max(shared, sharedBeginning(std::array{strings[i], strings[j]}));
        for (const std::string& o : others)
            if (o != strings[i]) shared = std::max(shared, sharedBeginning(std::array{strings[i], o}));
        if (shared == 0 || shared >= strings[i].size()) continue;
        // The shared beginning goes, an ellipsis in its place; its end stays.
        std::size_t start = shared;
        while (start < strings[i].size() && strings[i][start] == ' ') ++start;
        const StyledText own = TextLines::slice(names[i], start, strings[i].size());
        const StyledText mark = ellipsisOf(names[i]);
        const Size ownSize = service.size(own);
        if (UnicodeText::characterCount(strings[i].substr(start)) < LabelRoom::fewestShown) {
            // Too short to read alone: as much of the beginning as leaves it room.
            std::size_t end = shared;
            while (end > 0 && strings[i][end - 1] == ' ') --end;
            const MeasuredText head =
                TextLines::shortened(TextLines::slice(names[i], 0, end), width - ownSize.width, service);
            const StyledText both = joined(head.text, own);
            set[i] = {both, service.size(both)};
        } else if (const StyledText tail = withoutBeginning(names[i], shared); service.size(tail).width <= width) {
            set[i] = {tail, service.size(tail)};
            if (!titleOnly[i]) dropped[i] = start;
        } else {
            const MeasuredText end = TextLines::shortened(own, width - service.size(mark).width, service);
            const StyledText both = joined(mark, end.text);
            set[i] = {both, service.size(both)};
            if (!titleOnly[i]) dropped[i] = start;
        }
        if (titleOnly[i] && !legible(i)) set[i] = cut;
    }
    // A name shown whole, or cut at its end only, beside names that drop the beginning it shares
    // with them drops it too ("…February" beside "…March", not beside "Sea temperature, March").
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (dropped[i] == 0) continue;
        const std::string beginning = strings[i].substr(0, dropped[i]);
        for (std::size_t j = 0; j < set.size(); ++j) {
            if (apart[j] || dropped[j] != 0 || !strings[j].starts_with(beginning) ||
                UnicodeText::characterCount(strings[j].substr(dropped[i])) < LabelRoom::fewestShown)
                continue;
            const StyledText tail = withoutBeginning(names[j], dropped[i]);
            if (const Size size = service.size(tail); size.width <= width) {
                set[j] = {tail, size};
            } else {
                const StyledText own = TextLines::slice(names[j], dropped[i], strings[j].size());
                const StyledText mark = ellipsisOf(names[j]);
                const MeasuredText end = TextLines::shortened(own, width - service.size(mark).width, service);
                const StyledText both = joined(mark, end.text);
                set[j] = {both, service.size(both)};
            }
            dropped[j] = dropped[i];
            wide[j] = true;
        }
    }
    // A name cut to fewer characters than reads as itself is no name.
    for (std::size_t i = 0; i < set.size(); ++i)
        if (wide[i] && !legible(i)) return std::nullopt;
    // No two alike.
    for (std::size_t i = 0; i < set.size(); ++i)
        for (std::size_t j = i + 1; j < set.size(); ++j)
            if (alike(i, j)) return std::nullopt;
    return set;
}

ChartPlace chartBeside(const Rect& area, ChartShape shape, Size legend, const Rect& labels, double gap,
                       double leastShare) {
    const double outW = labels.x + labels.width, outH = labels.y + labels.height;
    auto fit = [&](double w, double h) { return chartSide(shape, w - outW, h - outH); };
    const double alone = fit(area.width, area.height);
    const bool hasLegend = legend.width > 0 && legend.height > 0;
    const double right = hasLegend ? fit(area.width - legend.width - gap, area.height) : 0;
    const double below = hasLegend ? fit(area.width, area.height - legend.height - gap) : 0;

    ChartPlace place;
    if (hasLegend && std::max(right, below) >= leastShare * alone && std::max(right, below) > 0)
        place.side = right >= below ? LegendSide::right : LegendSide::below;

    // The chart with its labels, and the legend beside it, centred together in the area.
    double roomW = area.width, roomH = area.height;
    if (place.side == LegendSide::right) roomW -= legend.width + gap;
    if (place.side == LegendSide::below) roomH -= legend.height + gap;
    const Size chart = chartSize(shape, roomW - outW, roomH - outH);
    const double blockW = chart.width + outW, blockH = chart.height + outH;
    double x = area.x + (area.width - blockW) / 2, y = area.y + (area.height - blockH) / 2;
    if (place.side == LegendSide::right) {
        x = area.x + (area.width - blockW - gap - legend.width) / 2;
        place.legend = {x + blockW + gap, std::clamp(y + blockH / 2 - legend.height / 2, area.minY(),
                                                     std::max(area.minY(), area.maxY() - legend.height)),
                        legend.width, legend.height};
    } else if (place.side == LegendSide::below) {
        y = area.y + (area.height - blockH - gap - legend.height) / 2;
        place.legend = {std::clamp(x + blockW / 2 - legend.width / 2, area.minX(),
                                   std::max(area.minX(), area.maxX() - legend.width)),
                        y + blockH + gap, legend.width, legend.height};
    }
    place.chart = {x + labels.x, y + labels.y, chart.width, chart.height};
    return place;
}

namespace {

// A corner's rooms are found for the top left one; the others are mirrored into it and back.
Rect mirrored(const Rect& r, const Rect& frame, Corner corner) {
    const bool right = corner == Corner::topRight || corner == Corner::bottomRight;
    const bool bottom = corner == Corner::bottomLeft || corner == Corner::bottomRight;
    const double x = right ? frame.minX() + frame.maxX() - r.maxX() : r.x;
    const double y = bottom ? frame.minY() + frame.maxY() - r.maxY() : r.y;
    return {x, y, r.width, r.height};
}

// The rooms from the point (x0, y0) into the frame, rightwards and downwards, clear of the
// obstacles: an obstacle stops a room that reaches past its left edge and its top edge.
void roomsFrom(double x0, double y0, const Rect& frame, std::span<const Rect> obstacles, bool atCorner,
               std::vector<CornerRoom>& rooms) {
    if (x0 >= frame.maxX() || y0 >= frame.maxY()) return;
    struct Stop {
        double x, y;
    };
    std::vector<Stop> stops;
    for (const Rect& o : obstacles) {
        if (o.maxX() <= x0 || o.maxY() <= y0 || o.minX() >= frame.maxX() || o.minY() >= frame.maxY()) continue;
        const Stop stop{std::max(o.minX(), x0), std::max(o.minY(), y0)};
        if (stop.x <= x0 && stop.y <= y0) return;  // the point lies in the obstacle
        stops.push_back(stop);
    }
    // Widths where a stop begins to count, narrowest first; each room as high as the stops it
    // reaches past allow.
    std::vector<double> widths{frame.maxX() - x0};
    for (const Stop& stop : stops)
        if (stop.x > x0) widths.push_back(stop.x - x0);
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    for (double width : widths) {
        double height = frame.maxY() - y0;
        for (const Stop& stop : stops)
            if (stop.x < x0 + width) height = std::min(height, stop.y - y0);
        if (width > 0 && height > 0) rooms.push_back({{x0, y0, width, height}, atCorner});
    }
}

}  // namespace

std::vector<CornerRoom> cornerRooms(const Rect& frame, Corner corner, std::span<const Rect> obstacles,
                                    double clearance) {
    std::vector<Rect> grown;
    for (const Rect& o : obstacles) grown.push_back(mirrored(o, frame, corner).insetBy(-clearance, -clearance));
    std::vector<CornerRoom> rooms;
    roomsFrom(frame.minX(), frame.minY(), frame, grown, true, rooms);
    for (const Rect& o : grown) {
        // Beside an obstacle, keeping an edge of the corner: right of it on the top edge, below it
        // on the left edge.
        if (o.maxX() > frame.minX() && o.maxY() > frame.minY()) {
            roomsFrom(o.maxX(), frame.minY(), frame, grown, false, rooms);
            roomsFrom(frame.minX(), o.maxY(), frame, grown, false, rooms);
        }
    }
    for (CornerRoom& r : rooms) r.room = mirrored(r.room, frame, corner);
    return rooms;
}

Rect atCorner(const Rect& room, Corner corner, Size size) {
    const bool right = corner == Corner::topRight || corner == Corner::bottomRight;
    const bool bottom = corner == Corner::bottomLeft || corner == Corner::bottomRight;
    return {right ? room.maxX() - size.width : room.minX(), bottom ? room.maxY() - size.height : room.minY(),
            size.width, size.height};
}

std::vector<bool> shownLabels(std::span<const std::optional<Rect>> boxes, const Rect& frame, double clearance) {
    const std::size_t n = boxes.size();
    std::vector<bool> inside(n, false);
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        inside[i] = boxes[i] && within(*boxes[i], frame);
        if (inside[i] && first == n) first = i;
    }
    std::vector<bool> shown(n, false);
    if (first == n) return shown;
    for (std::size_t every = 1; every <= n; ++every) {
        std::vector<std::size_t> drawn;
        for (std::size_t i = first; i < n; i += every)
            if (inside[i]) drawn.push_back(i);
        bool clear = true;
        for (std::size_t a = 0; a < drawn.size() && clear; ++a)
            for (std::size_t b = a + 1; b < drawn.size() && clear; ++b)
                clear = !meet(*boxes[drawn[a]], *boxes[drawn[b]], clearance);
        if (clear) {
            for (std::size_t i : drawn) shown[i] = true;
            return shown;
        }
    }
    shown[first] = true;
    return shown;
}

}  // namespace lumetrax::TextPlacer
