// GraphExporter: turns one page (a graph or a page layout) into the bytes of a PDF, SVG, PNG or
// TIFF file. Stateless: each call makes its own surface, draws the page once and encodes it.
// Files, clipboard and failure messages belong to the callers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/localization/L10n.hpp"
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
// cairo refuses image surfaces with a side above this (pixman's coordinate range).
inline constexpr int maxImageSide = 32767;
// The longest page side written to PDF or SVG: 2 km (5,669,291 points). cairo holds coordinates
// as 24.8 fixed-point numbers, at most 8,388,607 points, and draws wrong past them (a diagonal
// line on a page 2e7 points wide comes out folded into its first tenth); this is the round length
// below that range which leaves a third of it for what a page draws past its edges. qpdf, poppler
// and librsvg open pages of this size.
inline constexpr double maxVectorSideCM = 200'000;

// Why a page gives no file in a format. Only the fields of its cause are set.
struct Failure {
    enum class Cause {
        pageTooLarge,   // a side beyond maxVectorSideCM (PDF, SVG)
        imageTooLarge,  // more than maxImageSide pixels a side or maxPixels in all (PNG, TIFF)
        noMemory,       // the pixels could not be had
        drawing,        // cairo failed; `detail` holds its words
        encoding,       // libpng or libtiff failed
    };
    Cause cause = Cause::drawing;
    ExportFormat format = ExportFormat::pdf;
    Size pageCM;     // the page as exported (sides below 2 cm count as 2)
    double dpi = 0;  // the resolution the pixels are made at
    double pixelsWide = 0, pixelsHigh = 0;
    std::string detail;

    // What the user is told after "Export failed.", in the language: the size and the limit it
    // passed, or what failed.
    QString text(Lang lang) const;
};

// "Lumetrax", a blank and the application's version, or "dev" when it has none.
std::string creatorText();

// The resolution a bitmap is made at for a requested one: 36 to 2400 dpi; not a number gives 36.
double effectiveDPI(double dpi);

// A one-page PDF: the page size in points (fractional), Title the page's name, Creator, Subject
// and Keywords the creator text. Empty when a side is longer than maxVectorSideCM or the PDF
// surface cannot be made.
std::vector<std::uint8_t> pdfData(const ExportPage& page, const Project& project);

// A standalone SVG document in UTF-8 with the creator text as its metadata; empty when a side is
// longer than maxVectorSideCM.
std::vector<std::uint8_t> svgData(const ExportPage& page, const Project& project);

// The page at effectiveDPI(dpi), pixel sides rounded half away from zero. None when a side is
// below one pixel or not representable, when there would be more than maxPixels, or when the
// memory or the drawing surface cannot be had.
std::optional<Bitmap> bitmap(const ExportPage& page, const Project& project, double dpi);

// bitmap() encoded as PNG (pHYs, tEXt Software and Description) or TIFF (LZW, resolution in
// inches, Software and ImageDescription), declaring the resolution the pixels were made at.
std::optional<std::vector<std::uint8_t>> imageData(const ExportPage& page, const Project& project, ImageType type,
                                                   double dpi);

// Why the page cannot be written in the format (at the resolution, for PNG and TIFF), judged
// from its size alone before anything is drawn; none when its size fits the format.
std::optional<Failure> sizeRefusal(const ExportPage& page, ExportFormat format, double dpi);

// The file bytes of the page in the format (dpi only matters to PNG and TIFF), or why there are
// none. A failure of the drawing itself (a cancel, running out of memory while drawing) is thrown.
struct FileData {
    std::vector<std::uint8_t> bytes;
    std::optional<Failure> failure;  // set exactly when `bytes` is empty
};
FileData file(const ExportPage& page, const Project& project, ExportFormat format, double dpi);

// A test seam: when set, called on the drawing thread each time cairo hands the PDF document more
// bytes; a std::bad_alloc it throws stands for the document's buffer failing to grow. Set and
// cleared only while no export runs.
inline std::function<void()> growPDFBufferForTests;

// file()'s bytes alone: empty when the page cannot be made in the format.
std::vector<std::uint8_t> fileData(const ExportPage& page, const Project& project, ExportFormat format, double dpi);

}  // namespace lumetrax::GraphExporter
