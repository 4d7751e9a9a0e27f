// PNG encoding into a byte vector with libpng's write callbacks, with the optional pHYs and text chunks.
#include "app/render/output/PNGEncoder.hpp"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <new>

namespace lumetrax::PNGEncoder {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    // An exception must not cross libpng's C frames; its own error exit (a longjmp) is taken
    // once the handler has finished.
    bool grown = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void flush(png_structp) {}

bool isASCII(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

namespace {

struct Compression {
    bool quick = false;
};

// The part that runs under libpng's setjmp: its frame holds no object with a destructor, so a
// longjmp out of libpng skips nothing. False when libpng failed.
bool writePNG(const RGBAImage& image, const Metadata& metadata, Compression compression, png_text* texts,
              int textCount, std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (compression.quick) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    }
    if (metadata.dpi && std::isfinite(*metadata.dpi) && *metadata.dpi > 0) {
        const double perMetre = std::round(*metadata.dpi / 0.0254);
        if (perMetre >= 1 && perMetre <= 2147483647.0) {
            const auto ppm = static_cast<png_uint_32>(perMetre);
            png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
        }
    }
    if (textCount > 0) png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    const std::uint8_t* row = image.data();
    const std::size_t stride = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y, row += stride) png_write_row(png, const_cast<png_bytep>(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> encoded(const RGBAImage& image, const Metadata& metadata, Compression compression) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    // The chunk records point into `metadata`, which outlives the writing.
    std::vector<png_text> texts(metadata.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [key, text] = metadata.texts[i];
        texts[i] = png_text{};
        texts[i].compression = isASCII(text) ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        texts[i].key = const_cast<png_charp>(key.c_str());
        texts[i].text = const_cast<png_charp>(text.c_str());
        texts[i].text_length = text.size();
    }
    if (!writePNG(image, metadata, compression, texts.data(), static_cast<int>(texts.size()), &out)) out.clear();
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode(const RGBAImage& image, const Metadata& metadata) {
    return encoded(image, metadata, {});
}

std::vector<std::uint8_t> encode(const RGBAImage& image) {
    return encoded(image, {}, {.quick = true});
}

}  // namespace lumetrax::PNGEncoder
