// RGBAImage: the bitmap images drawers make (colour bars, heat maps): 8-bit sRGB RGBA samples,
// not premultiplied, row by row from the top; copies share the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetrax {

class RGBAImage {
public:
    RGBAImage() = default;
    // Takes width × height × 4 bytes; any other length gives an empty image.
    RGBAImage(int width, int height, std::vector<std::uint8_t> pixels)
        : width_(width),
          height_(height),
          pixels_(width > 0 && height > 0 &&
                          pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4
                      ? std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels))
                      : nullptr) {
        if (!pixels_) width_ = height_ = 0;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return !pixels_; }
    // The samples R, G, B, A of the pixel at column x, row y start at data()[(y · width + x) · 4].
    const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }

private:
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

}  // namespace lumetrax
