// GraphExporter: turns one page (a graph or a page layout) into the bytes of a PDF, SVG, PNG or
// TIFF file. Stateless: each call makes its own surface, draws the page once and encodes it.
// Files, clipboard and failure messages belong to the callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/render/base/RGBAImage.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/state/ExportFormat.hpp"

namespace lumetrax::GraphExporter {

enum class ImageType { png, tiff };

// A page drawn into pixels: straight (not premultiplied) 8-bit RGBA, the page's size in points and
// the resolution the pixels were made at, which is what the image files declare.
struct Bitmap {
    RGBAImage image;
    Size pointSize;
    double dpi = 72;
};

// The most pixels a bitmap export may have (2^28, 1 GiB of RGBA): larger pages at the requested
// resolution are refused before anything is allocated.
inline constexpr std::int64_t maxPixels = std::int64_t{1} << 28;

// "Lumetrax", a blank and the application's version, or "dev" when it has none.
std::string creatorText();

// The resolution a bitmap is made at for a requested one: 36 to 2400 dpi; not a number gives 36.
double effectiveDPI(double dpi);

// A one-page PDF: the page size in points (fractional), Title the page's name, Creator, Subject
// and Keywords the creator text. Empty when the PDF surface cannot be made.
std::vector<std::uint8_t> pdfData(const ExportPage& page, const Project& project);

// A standalone SVG document in UTF-8 with the creator text as its metadata.
std::vector<std::uint8_t> svgData(const ExportPage& page, const Project& project);

// The page at effectiveDPI(dpi), pixel sides rounded half away from zero. None when a side is
// below one pixel or not representable, when there would be more than maxPixels, or when the
// memory or the drawing surface cannot be had.
std::optional<Bitmap> bitmap(const ExportPage& page, const Project& project, double dpi);

// bitmap() encoded as PNG (pHYs, tEXt Software and Description) or TIFF (LZW, resolution in
// inches, Software and ImageDescription), declaring the resolution the pixels were made at.
std::optional<std::vector<std::uint8_t>> imageData(const ExportPage& page, const Project& project, ImageType type,
                                                   double dpi);

// The file bytes of the page in the format (dpi only matters to PNG and TIFF); empty when the
// page cannot be made at that size.
std::vector<std::uint8_t> fileData(const ExportPage& page, const Project& project, ExportFormat format, double dpi);

}  // namespace lumetrax::GraphExporter
