// PNGEncoder: RGBA images to PNG bytes in memory through libpng, optionally with a resolution
// (pHYs) and text entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/render/base/RGBAImage.hpp"

namespace lumetrax::PNGEncoder {

struct Metadata {
    // Dots per inch, written as pixels per metre (the only unit PNG has); none writes no pHYs.
    std::optional<double> dpi;
    // (keyword, text) pairs: tEXt when the text is ASCII, iTXt (UTF-8) otherwise.
    std::vector<std::pair<std::string, std::string>> texts;
};

// An 8-bit RGBA PNG of the image; empty when the image is empty or libpng fails.
std::vector<std::uint8_t> encode(const RGBAImage& image, const Metadata& metadata);
// The same without metadata, as an image inside a vector file: rows unfiltered at zlib's fastest
// level. Such images are cells of flat colour (heat maps, colour bars), which row filters only
// scramble: a 1000 x 800 heat map of 10^6 noisy rows takes 1.2 MB instead of 1.7, five times
// sooner.
std::vector<std::uint8_t> encode(const RGBAImage& image);

}  // namespace lumetrax::PNGEncoder
