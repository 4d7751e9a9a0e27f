// TIFF encoding into a byte vector: libtiff writes through client procedures over a growing
// buffer (it seeks back to patch offsets, so the buffer is a file image, not an append-only log).
#include "app/render/output/TIFFEncoder.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace lumetrax::TIFFEncoder {

namespace {

struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    bool failed = false;
};

MemoryFile& fileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = fileOf(handle);
    if (size <= 0 || f.position >= f.bytes.size()) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(size), f.bytes.size() - f.position);
    std::memcpy(buffer, f.bytes.data() + f.position, n);
    f.position += n;
    return static_cast<tmsize_t>(n);
}

// Exceptions must not cross libtiff's C frames: a failed allocation is reported as a short write.
tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = fileOf(handle);
    if (size <= 0) return 0;
    const auto n = static_cast<std::size_t>(size);
    try {
        if (f.position + n > f.bytes.size()) f.bytes.resize(f.position + n);
    } catch (const std::bad_alloc&) {
        f.failed = true;
        return 0;
    }
    std::memcpy(f.bytes.data() + f.position, buffer, n);
    f.position += n;
    return size;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& f = fileOf(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f.position;
    else if (whence == SEEK_END)
        base = f.bytes.size();
    const std::uint64_t target = base + offset;
    if (target > std::numeric_limits<std::size_t>::max() / 2) return static_cast<toff_t>(-1);
    f.position = static_cast<std::size_t>(target);
    return target;
}

int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t handle) {
    return fileOf(handle).bytes.size();
}
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages would go to standard error; a failure shows in the result instead.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace

std::vector<std::uint8_t> encode(const RGBAImage& image, const Metadata& metadata) {
    if (image.empty()) return {};
    MemoryFile file;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", "w", &file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                  unmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return {};

    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) &&
              TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (ok && metadata.dpi && std::isfinite(*metadata.dpi) && *metadata.dpi > 0) {
        // Stored as rationals; libtiff takes them as floats, which hold every whole dpi exactly.
        const auto dpi = static_cast<float>(*metadata.dpi);
        ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) && TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (ok && !metadata.software.empty()) ok = TIFFSetField(tif, TIFFTAG_SOFTWARE, metadata.software.c_str());
    if (ok && !metadata.description.empty())
        ok = TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, metadata.description.c_str());

    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // libtiff may modify the row it encodes (it does not for 8-bit LZW without predictor, but
    // its interface takes a writable buffer), so each row goes through a scratch copy.
    std::vector<std::uint8_t> row(stride);
    for (std::uint32_t y = 0; ok && y < height; ++y) {
        std::memcpy(row.data(), image.data() + y * stride, stride);
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    if (ok) ok = TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    if (!ok || file.failed) return {};
    return std::move(file.bytes);
}

}  // namespace lumetrax::TIFFEncoder
