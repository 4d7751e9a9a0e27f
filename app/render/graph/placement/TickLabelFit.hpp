// How the tick labels of one axis stand so that no two of them meet. Numbers that would meet are
// thinned: every second, fifth, tenth, twentieth … label is drawn, the ticks staying where the
// axis puts them. Names (a category axis) are wrapped onto two or three lines, then slanted by
// 45°, then set upright (on one to three lines), each stand tried at smaller sizes down to a
// floor, the page making room for them within what the plot can spare (NameRows); only then are
// they shortened with an ellipsis, each keeping enough to read as its own, and where even that
// cannot be, fewer of them are shown.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/StyledText.hpp"
#include "app/render/text/TextLines.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax {

// Which labels of an axis are drawn: every `every`-th one, starting with label `first`.
struct LabelThinning {
    std::size_t every = 1;
    std::size_t first = 0;

    bool shows(std::size_t i) const { return i >= first && (i - first) % every == 0; }

    friend bool operator==(const LabelThinning&, const LabelThinning&) = default;
};

// How a row of names stands along a horizontal axis, in the order the stands are tried.
enum class NameStand { level, wrapped, slanted, upright };

// The tick labels of a horizontal axis as they stand.
struct TickLabelRow {
    NameStand stand = NameStand::level;
    LabelThinning thinning;
    // The lines of each label as drawn, where they are not the label itself on one line at the
    // tick font's size (wrapped, set smaller or shortened); empty for a label drawn as it is.
    std::vector<std::vector<MeasuredText>> lines;
    // How far the drawn labels reach out from the line they start on (down below the axis, up
    // above it).
    double depth = 0;
};

namespace TickLabelFit {

// The space two neighbouring labels keep at least, as a share of their font's size: about a
// word space, so that two numbers never read as one.
inline constexpr double clearanceShare = 0.25;
// Labels stacked along a vertical axis are lines of their own: boxes that do not meet suffice.
inline constexpr double stackedClearanceShare = 0.1;

// The least thinning of every 1, 2, 5, 10, 20, 50 … labels at which no two drawn boxes come
// within `clearance` of each other. boxes[i] belongs to label i; none for a label that is not
// drawn at all (no position, outside the frame). Where `values` holds the evenly spaced tick
// values of the labels, the thinned labels are those at round multiples of the wider step.
LabelThinning thinned(std::span<const std::optional<Rect>> boxes, double clearance,
                      std::span<const double> values = {});

// The first stand from `least` on at which no two drawn names meet, and the thinning of upright
// names that still do. positions[i] is the page x of name i's tick (none: not drawn), level[i]
// its size on one line, wrapped[i] that of its wrapped lines together (no wrapped stand is tried
// while `wrapped` is empty).
struct NameFit {
    NameStand stand = NameStand::level;
    LabelThinning thinning;
};
NameFit fitNames(std::span<const std::optional<double>> positions, std::span<const Size> level,
                 std::span<const Size> wrapped, double clearance, NameStand least = NameStand::level);

// The label broken at the space that leaves its wider line narrowest, the space dropped; none for
// a label without a space between two words.
std::optional<std::array<MeasuredText, 2>> wrapped(const StyledText& text, const TextService& service);

// Where a name of this size is drawn for a tick at page x `x`, the row starting at page y `y`:
// below the axis when `below`, above it otherwise. Anchor, offset (in multiples of the size) and
// angle, as PlotRenderer::placeText takes them. A wrapped name is placed line by line as a
// level one.
struct Placement {
    Point anchor;
    Point offset;
    double angle = 0;
};
Placement place(NameStand stand, double x, double y, Size size, bool below);
// How far the placed name reaches left and right of `x` (both as distances, left one positive
// to the left).
std::pair<double, double> reach(NameStand stand, Size size, bool below);
// How far it reaches out from `y`.
double depth(NameStand stand, Size size);

// Where each of a name's lines is drawn, the name standing as a block of them (as wide as its
// widest line, as high as all together) placed as `place` places a name of that size: level
// lines centred on the tick, turned ones ending at the axis below it and starting there above.
std::vector<Placement> placeLines(NameStand stand, double x, double y, std::span<const MeasuredText> lines, bool below);

}  // namespace TickLabelFit

}  // namespace lumetrax
