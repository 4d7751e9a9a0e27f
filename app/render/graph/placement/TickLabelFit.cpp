// Thinning of tick labels that meet, the stands of names that meet, and where a name of each
// stand is drawn and how far it reaches.
#include "app/render/graph/placement/TickLabelFit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumetrax::TickLabelFit {

namespace {

// sin 45° = cos 45°.
const double diagonal = std::sqrt(0.5);

// Every 1, 2, 5, 10, 20, 50 … labels.
std::size_t nextEvery(std::size_t every) {
    std::size_t power = 1;
    while (every >= power * 10) power *= 10;
    const std::size_t leading = every / power;
    return leading == 1 ? 2 * power : leading == 2 ? 5 * power : 10 * power;
}

bool meet(const Rect& a, const Rect& b, double clearance) {
    return a.minX() < b.maxX() + clearance && b.minX() < a.maxX() + clearance && a.minY() < b.maxY() + clearance &&
           b.minY() < a.maxY() + clearance;
}

// Of evenly spaced tick values, the first label at a multiple of `every` steps, so that a thinned
// axis reads 0, 10, 20 rather than 5, 15, 25; the first label on any other axis.
std::size_t roundFirst(std::span<const double> values, std::size_t every, std::size_t count) {
    if (every == 1 || values.size() < 2 || values.size() != count) return 0;
    const double step = values[1] - values[0];
    if (!std::isfinite(step) || step == 0) return 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!(std::abs(values[i] - values[i - 1] - step) <= 1e-6 * std::abs(step))) return 0;
    const double wide = step * static_cast<double>(every);
    for (std::size_t k = 0; k < every && k < values.size(); ++k) {
        const double q = values[k] / wide;
        if (std::abs(q - std::round(q)) < 1e-6) return k;
    }
    return 0;
}

// Whether no two of the boxes the thinning shows meet. Few boxes are compared pair by pair;
// many are taken in their order along the axis, each against the next.
bool apart(std::span<const std::optional<Rect>> boxes, const LabelThinning& thinning, double clearance) {
    std::vector<Rect> shown;
    for (std::size_t i = thinning.first; i < boxes.size(); i += thinning.every)
        if (boxes[i]) shown.push_back(*boxes[i]);
    constexpr std::size_t everyPair = 64;
    if (shown.size() <= everyPair) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (meet(shown[i], shown[j], clearance)) return false;
        return true;
    }
    const Point along{shown.back().midX() - shown.front().midX(), shown.back().midY() - shown.front().midY()};
    auto key = [&](const Rect& r) { return r.midX() * along.x + r.midY() * along.y; };
    // The labels of an axis mostly come in its order already.
    auto before = [&](const Rect& a, const Rect& b) { return key(a) < key(b); };
    if (!std::is_sorted(shown.begin(), shown.end(), before)) std::sort(shown.begin(), shown.end(), before);
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (meet(shown[i - 1], shown[i], clearance)) return false;
    return true;
}

std::size_t shownCount(std::span<const std::optional<Rect>> boxes, const LabelThinning& thinning) {
    std::size_t n = 0;
    for (std::size_t i = thinning.first; i < boxes.size(); i += thinning.every)
        if (boxes[i]) ++n;
    return n;
}

// The text of a styled text from byte `from` of run `fromRun` up to byte `to` of run `toRun`.
StyledText part(const StyledText& text, std::size_t fromRun, std::size_t from, std::size_t toRun, std::size_t to) {
    StyledText out;
    for (std::size_t r = fromRun; r <= toRun && r < text.runs.size(); ++r) {
        TextRun run = text.runs[r];
        const std::size_t begin = r == fromRun ? from : 0;
        const std::size_t end = r == toRun ? to : run.text.size();
        run.text = run.text.substr(begin, end - begin);
        if (!run.text.empty()) out.runs.push_back(std::move(run));
    }
    return out;
}

bool hasWord(const StyledText& text) {
    for (const TextRun& run : text.runs)
        if (run.text.find_first_not_of(' ') != std::string::npos) return true;
    return false;
}

}  // namespace

LabelThinning thinned(std::span<const std::optional<Rect>> boxes, double clearance, std::span<const double> values) {
    LabelThinning thinning;
    for (;;) {
        if (shownCount(boxes, thinning) <= 1 || apart(boxes, thinning, clearance)) return thinning;
        if (thinning.every >= boxes.size()) return thinning;
        thinning.every = nextEvery(thinning.every);
        thinning.first = roundFirst(values, thinning.every, boxes.size());
    }
}

NameFit fitNames(std::span<const std::optional<double>> positions, std::span<const Size> level,
                 std::span<const Size> wrapped, double clearance, NameStand least) {
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < positions.size() && i < level.size(); ++i)
        if (positions[i]) drawn.push_back(i);
    std::sort(drawn.begin(), drawn.end(), [&](std::size_t a, std::size_t b) { return *positions[a] < *positions[b]; });
    // Whether each name keeps `needed(a, b)` from the next one along the axis.
    auto fits = [&](auto needed) {
        for (std::size_t k = 1; k < drawn.size(); ++k) {
            const std::size_t a = drawn[k - 1], b = drawn[k];
            if (*positions[b] - *positions[a] < needed(a, b)) return false;
        }
        return true;
    };
    auto side = [&](std::span<const Size> sizes) {
        return [&, sizes](std::size_t a, std::size_t b) { return (sizes[a].width + sizes[b].width) / 2 + clearance; };
    };
    // Turned names stand side by side as bands as thick as their lines are high.
    auto across = [&](std::size_t a, std::size_t b) { return (level[a].height + level[b].height) / 2 + clearance; };

    if (least <= NameStand::level && fits(side(level))) return {NameStand::level, {}};
    if (least <= NameStand::wrapped && wrapped.size() == level.size() && fits(side(wrapped)))
        return {NameStand::wrapped, {}};
    if (least <= NameStand::slanted && fits([&](std::size_t a, std::size_t b) { return across(a, b) / diagonal; }))
        return {NameStand::slanted, {}};
    // Upright names that still meet are thinned: overlapping names would be lost to the reader all
    // the same.
    std::vector<std::optional<Rect>> boxes(positions.size());
    for (std::size_t i : drawn)
        boxes[i] = Rect{*positions[i] - level[i].height / 2, 0, level[i].height, std::max(level[i].width, 1.0)};
    return {NameStand::upright, thinned(boxes, clearance)};
}

std::optional<std::array<MeasuredText, 2>> wrapped(const StyledText& text, const TextService& service) {
    std::optional<std::array<MeasuredText, 2>> best;
    double narrowest = 0;
    for (std::size_t r = 0; r < text.runs.size(); ++r) {
        const std::string& s = text.runs[r].text;
        for (std::size_t pos = s.find(' '); pos != std::string::npos; pos = s.find(' ', pos + 1)) {
            StyledText head = part(text, 0, 0, r, pos);
            StyledText tail = part(text, r, pos + 1, text.runs.size() - 1, std::string::npos);
            if (!hasWord(head) || !hasWord(tail)) continue;
            const Size a = service.size(head), b = service.size(tail);
            const double wider = std::max(a.width, b.width);
            if (best && wider >= narrowest) continue;
            narrowest = wider;
            best = std::array<MeasuredText, 2>{MeasuredText{std::move(head), a}, MeasuredText{std::move(tail), b}};
        }
    }
    return best;
}

Placement place(NameStand stand, double x, double y, Size size, bool below) {
    const double h = size.height;
    switch (stand) {
        case NameStand::slanted:
            // Reading upwards to the right, the middle of the name's line running through the tick:
            // below the axis it ends at the tick, above it starts there.
            return below ? Placement{{x - diagonal * h / 2, y}, {-1, 0}, -std::numbers::pi / 4}
                         : Placement{{x + diagonal * h / 2, y}, {0, -1}, -std::numbers::pi / 4};
        case NameStand::upright:
            return below ? Placement{{x, y}, {-1, -0.5}, -std::numbers::pi / 2}
                         : Placement{{x, y}, {0, -0.5}, -std::numbers::pi / 2};
        case NameStand::level:
        case NameStand::wrapped:
            break;
    }
    return below ? Placement{{x, y}, {-0.5, 0}, 0} : Placement{{x, y}, {-0.5, -1}, 0};
}

std::pair<double, double> reach(NameStand stand, Size size, bool below) {
    const double w = size.width, h = size.height;
    switch (stand) {
        case NameStand::slanted:
            return below ? std::pair{diagonal * (w + h / 2), diagonal * h / 2}
                         : std::pair{diagonal * h / 2, diagonal * (w + h / 2)};
        case NameStand::upright:
            return {h / 2, h / 2};
        case NameStand::level:
        case NameStand::wrapped:
            break;
    }
    return {w / 2, w / 2};
}

std::vector<Placement> placeLines(NameStand stand, double x, double y, std::span<const MeasuredText> lines,
                                  bool below) {
    Size block{0, 0};
    for (const MeasuredText& line : lines) {
        block.width = std::max(block.width, line.size.width);
        block.height += line.size.height;
    }
    const Placement at = place(stand, x, y, block, below);
    const bool level = stand == NameStand::level || stand == NameStand::wrapped;
    std::vector<Placement> out;
    double top = at.offset.y * block.height;
    for (const MeasuredText& line : lines) {
        const Size s = line.size;
        // Lines of no size are not drawn, and no offset can be given in multiples of them.
        if (s.width > 0 && s.height > 0) {
            const double room = block.width - s.width;
            const double left = at.offset.x * block.width + (level ? room / 2 : below ? room : 0);
            out.push_back({at.anchor, {left / s.width, top / s.height}, at.angle});
        } else {
            out.push_back({at.anchor, {0, 0}, at.angle});
        }
        top += s.height;
    }
    return out;
}

double depth(NameStand stand, Size size) {
    switch (stand) {
        case NameStand::slanted:
            return diagonal * (size.width + size.height);
        case NameStand::upright:
            return size.width;
        case NameStand::level:
        case NameStand::wrapped:
            break;
    }
    return size.height;
}

}  // namespace lumetrax::TickLabelFit
