// Savitzky-Golay smoothing of order 2 in time independent of the window: the same values as
// Numerics::savitzkyGolay(values, window, 2) up to rounding, for the wide windows of the peak
// search, where the direct convolution would cost the window length per point.
#pragma once

#include <span>
#include <vector>

namespace lumetrax::SlidingSavitzkyGolay {

// The window is adjusted as Numerics::savitzkyGolay adjusts it (at least 3, odd, at most the
// number of values); non-finite or huge inputs and narrow windows are handed to that kernel itself.
std::vector<double> quadratic(std::span<const double> values, int window);

}  // namespace lumetrax::SlidingSavitzkyGolay
