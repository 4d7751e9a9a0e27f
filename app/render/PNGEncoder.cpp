// PNG encoding into a byte vector with libpng's write callbacks, with the optional pHYs and text chunks.
#include "app/render/PNGEncoder.hpp"

#include <png.h>

#include <cmath>
#include <csetjmp>

namespace lumetrax::PNGEncoder {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

bool isASCII(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode(const RGBAImage& image) {
    return encode(image, Metadata{});
}

std::vector<std::uint8_t> encode(const RGBAImage& image, const Metadata& metadata) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    // The chunk records point into `metadata`, which outlives png_write_info; made before the
    // setjmp below, which must not be jumped to over a destructor.
    std::vector<png_text> texts(metadata.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [key, text] = metadata.texts[i];
        texts[i] = png_text{};
        texts[i].compression = isASCII(text) ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        texts[i].key = const_cast<png_charp>(key.c_str());
        texts[i].text = const_cast<png_charp>(text.c_str());
        texts[i].text_length = text.size();
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // libpng reports failures by longjmp; nothing with a destructor is created after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (metadata.dpi && std::isfinite(*metadata.dpi) && *metadata.dpi > 0) {
        const double perMetre = std::round(*metadata.dpi / 0.0254);
        if (perMetre >= 1 && perMetre <= 2147483647.0) {
            const auto ppm = static_cast<png_uint_32>(perMetre);
            png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
        }
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    const std::uint8_t* row = image.data();
    const std::size_t stride = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y, row += stride) png_write_row(png, const_cast<png_bytep>(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace lumetrax::PNGEncoder
