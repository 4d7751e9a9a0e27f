// A check for numbers against reference values known to a relative precision.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace lumetrax::testsupport {

// |actual - expected| within `relative` times |expected|; a failure shows both numbers and the
// relative error.
inline ::testing::AssertionResult relativelyNear(double actual, double expected, double relative) {
    const double error = std::fabs(actual - expected);
    if (error <= relative * std::fabs(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected << " relative error "
                                         << error / std::fabs(expected);
}

}  // namespace lumetrax::testsupport
