// PNGEncoder: RGBA images to PNG bytes in memory through libpng.
#pragma once

#include <cstdint>
#include <vector>

#include "app/render/RGBAImage.hpp"

namespace lumetrax::PNGEncoder {

// An 8-bit RGBA PNG of the image; empty when the image is empty or libpng fails.
std::vector<std::uint8_t> encode(const RGBAImage& image);

}  // namespace lumetrax::PNGEncoder
