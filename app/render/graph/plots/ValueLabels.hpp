// Value labels of a scatter plot (peak labelling): the number of decimals for an X span, and the
// stacking scan that moves each label away from its point while it overlaps a label placed
// before it. Overlaps are found through a grid index of the placed labels, so placing n labels
// costs about n look-ups instead of n² comparisons. More labels than the plot could show side by
// side are placed as a crowd: only those that find a free position are kept, so every label
// drawn can be read and the work stays bounded whatever the number of points.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::ValueLabels {

// Decimals of the labels for the X axis span: 3 − floor(log10 span) within 0 … 4; 2 for a span
// that is not positive.
int decimals(double span);

// One label: its data point on the page and the measured size of its text.
struct Label {
    Point at;
    Size size;
};

// The page y each label's text hangs from (sign +1, below its point) or stands on (sign −1,
// above), in the order given, which is the order of placing (ascending page x). A label starts
// `offset` from its point and moves on by its own height while its rectangle (the text's width
// plus a point on either side) overlaps one placed before it, at most six times.
std::vector<double> place(std::span<const Label> labels, double sign, double offset);

// The rectangle a label at the given y occupies.
Rect box(const Label& label, double y, double sign);

// How many labels the stacking scan takes on in an area: as many labels of the given size as
// could lie side by side in it, and at most `maxStacked`. Beyond that the labels are a crowd.
inline constexpr std::size_t maxStacked = 10'000;
std::size_t stackingLimit(const Rect& area, Size label);

// The placement of a crowd of labels over an area, label by label in the order of placing. A
// label tries the same positions as in `place`, and takes the first that overlaps no placed
// label; one that finds none is left out, and so is one that could not fit at the width of the
// label measured last (its neighbour in the order, mostly as wide), before its text is made.
// The labels kept never overlap, so they cannot outnumber what the area holds.
class Crowd {
public:
    // `typical`: the size of one label, which sizes the index; labels are as high as it.
    Crowd(const Rect& area, Size typical, double sign, double offset);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // False when a label at this point, as wide as the one measured last, would overlap placed
    // ones at every position, so that it is left out without further work.
    bool mayFit(Point at) const;
    // The y (as `place` gives it) of the label's first free position, which it then occupies;
    // none when every position overlaps.
    std::optional<double> place(const Label& label);
    // Whether the placed labels cover as much as the area, or have reached `maxStacked`:
    // nothing more is placed then.
    bool full() const;

private:
    struct Index;
    struct Blocked;
    std::unique_ptr<Index> index_;
    std::unique_ptr<Blocked> blocked_;
    Rect bounds_;
    double sign_, offset_, height_, probe_, area_, filled_ = 0;
};

}  // namespace lumetrax::ValueLabels
