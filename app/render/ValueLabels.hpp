// Value labels of a scatter plot (peak labelling): the number of decimals for an X span, and the
// stacking scan that moves each label away from its point while it overlaps a label placed
// before it. Overlaps are found through a grid index of the placed labels, so placing n labels
// costs about n look-ups instead of n² comparisons.
#pragma once

#include <span>
#include <vector>

#include "app/render/Geometry.hpp"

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

}  // namespace lumetrax::ValueLabels
