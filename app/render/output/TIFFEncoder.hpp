// TIFFEncoder: RGBA images to LZW-compressed TIFF bytes in memory through libtiff, with the
// resolution in inches and the Software and ImageDescription tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/render/base/RGBAImage.hpp"

namespace lumetrax::TIFFEncoder {

struct Metadata {
    std::optional<double> dpi;  // none, or not a positive number: no resolution tags
    std::string software;       // empty: the tag is left out
    std::string description;
};

// One 8-bit RGB image with unassociated (straight) alpha as a fourth sample, in strips compressed
// with LZW; empty when the image is empty or libtiff fails.
std::vector<std::uint8_t> encode(const RGBAImage& image, const Metadata& metadata);

}  // namespace lumetrax::TIFFEncoder
