// Page export: cairo's PDF surface writing into a growing buffer, our SVG writer, and cairo image
// surfaces turned into straight RGBA and encoded with libpng or libtiff, whose resolution and
// text tags come out exactly as set.
#include "app/render/export/GraphExporter.hpp"

#include <QCoreApplication>
#include <QString>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "app/render/output/CairoContext.hpp"
#include "app/render/output/DensePDFPaths.hpp"
#include "app/render/output/PNGEncoder.hpp"
#include "app/render/output/SVGContext.hpp"
#include "app/render/output/TIFFEncoder.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::GraphExporter {

namespace {

// cairo refuses image surfaces with a side above this (pixman's coordinate range).
constexpr int maxImageSide = 32767;

// The document as cairo writes it, and how far it has come in marks.
struct PDFOutput {
    std::vector<std::uint8_t> bytes;
    // While cairo writes the page: the marks placed from definitions, and the bytes they are
    // expected to take (cairo says nothing while it writes a page; its bytes are all there is).
    std::int64_t marks = 0;
    double markBytes = 0;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // cairo writes the whole PDF while finishing the surface; an export cancelled meanwhile ends
    // the document here (a failed write), which the caller then drops.
    if (TaskControl::cancelled()) return CAIRO_STATUS_WRITE_ERROR;
    auto* out = static_cast<PDFOutput*>(closure);
    try {
        out->bytes.insert(out->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    if (out->marks > 0 && out->markBytes > 0) {
        // Marks written, as far as the bytes tell: the content stream is written in the order
        // the marks were placed and makes up nearly all of the file. Held short of the whole
        // until cairo is done, since the estimate can be low.
        const double written =
            static_cast<double>(out->bytes.size()) / out->markBytes * static_cast<double>(out->marks);
        TaskControl::report(std::min(static_cast<std::int64_t>(written), out->marks - 1), out->marks);
    }
    return CAIRO_STATUS_SUCCESS;
}

// cairo's ARGB32 is one native-endian 32-bit word per pixel, colour premultiplied by alpha; the
// image files want the bytes R, G, B, A with straight colour. Done in place: both are 4 bytes a
// pixel and cairo's stride for ARGB32 is exactly 4 × width.
void toStraightRGBA(std::vector<std::uint8_t>& pixels) {
    std::uint8_t* p = pixels.data();
    const std::size_t n = pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        const std::uint32_t a = word >> 24;
        std::uint32_t r = (word >> 16) & 0xFF;
        std::uint32_t g = (word >> 8) & 0xFF;
        std::uint32_t b = word & 0xFF;
        if (a == 0) {
            r = g = b = 0;
        } else if (a != 255) {
            r = std::min<std::uint32_t>((r * 255 + a / 2) / a, 255);
            g = std::min<std::uint32_t>((g * 255 + a / 2) / a, 255);
            b = std::min<std::uint32_t>((b * 255 + a / 2) / a, 255);
        }
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(b);
        p[3] = static_cast<std::uint8_t>(a);
    }
}

std::optional<std::vector<std::uint8_t>> encode(const Bitmap& bitmap, ImageType type) {
    const std::string creator = creatorText();
    std::vector<std::uint8_t> bytes;
    if (type == ImageType::png) {
        PNGEncoder::Metadata metadata;
        metadata.dpi = bitmap.dpi;
        metadata.texts = {{"Software", creator}, {"Description", creator}};
        bytes = PNGEncoder::encode(bitmap.image, metadata);
    } else {
        bytes = TIFFEncoder::encode(bitmap.image, {bitmap.dpi, creator, creator});
    }
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

}  // namespace

std::string creatorText() {
    const QString version = QCoreApplication::applicationVersion();
    return "Lumetrax " + (version.isEmpty() ? std::string("dev") : version.toStdString());
}

double effectiveDPI(double dpi) {
    if (dpi > 2400) return 2400;
    return dpi >= 36 ? dpi : 36;  // a resolution that is not a number counts as 36
}

namespace {

// The page as cairo writes it; with `densePaths`, very long paths stood in for and kept there.
std::vector<std::uint8_t> cairoPDF(const ExportPage& page, const Project& project, DensePDFPaths* densePaths) {
    const Size size = page.size();
    PDFOutput out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &out, size.width, size.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    const std::string creator = creatorText();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, page.name().c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, creator.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, creator.c_str());
    cairo_t* cr = cairo_create(surface);
    // cairo's page space is already y-down from the top-left corner in points: no flip.
    try {
        CairoContext ctx(cr);
        ctx.setDensePDFPaths(densePaths);
        page.draw(ctx, size, project);
        out.marks = ctx.marksPlaced();
        out.markBytes = ctx.markBytesExpected();
    } catch (...) {
        // A cancelled drawing: the surface's last writes are refused at once (appendBytes).
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // cairo writes the whole page now, from what the drawing recorded. Of many marks the
    // progress counts those written as the bytes come; else it shows work going on instead of
    // standing at the last mark drawn.
    TaskControl::report(0, out.marks);
    cairo_surface_finish(surface);  // writes the page and the trailer
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // A document cut short by a failed write must not pass for a good one.
    if (!drawn || !written) return {};
    if (out.marks > 0) TaskControl::report(out.marks, out.marks);
    return std::move(out.bytes);
}

}  // namespace

std::vector<std::uint8_t> pdfData(const ExportPage& page, const Project& project) {
    // Very long paths are written by us into the document cairo writes; should that fail, cairo
    // writes the page whole.
    DensePDFPaths densePaths;
    std::vector<std::uint8_t> bytes = cairoPDF(page, project, &densePaths);
    if (bytes.empty() || densePaths.empty()) return bytes;
    std::optional<std::vector<std::uint8_t>> written = densePaths.written(bytes);
    if (written) return std::move(*written);
    return cairoPDF(page, project, nullptr);
}

std::vector<std::uint8_t> svgData(const ExportPage& page, const Project& project) {
    const Size size = page.size();
    // A reader draws the text in the fonts the file names: the page is laid out in those, so that
    // a legend's entries and other boxed texts stay inside their frames when the reader's font is
    // wider than the one the other outputs are drawn in.
    const TextService& texts = TextService::written();
    SVGContext ctx(size, texts);
    page.draw(ctx, size, project, &texts);
    return ctx.documentBytes(creatorText());
}

std::optional<Bitmap> bitmap(const ExportPage& page, const Project& project, double dpi) {
    const Size size = page.size();
    const double effective = effectiveDPI(dpi);
    const double scale = effective / 72;
    // std::round rounds halves away from zero.
    const double w = std::round(scale * size.width);
    const double h = std::round(scale * size.height);
    if (!(w >= 1 && h >= 1 && w <= INT_MAX && h <= INT_MAX)) return std::nullopt;
    // Refused before allocating: under overcommit an oversized buffer may be granted and the
    // process killed later while drawing into it.
    if (w * h > static_cast<double>(maxPixels)) return std::nullopt;
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    if (width > maxImageSide || height > maxImageSide) return std::nullopt;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride != width * 4) return std::nullopt;

    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);  // one unit a point, y down from the top-left corner
    try {
        CairoContext ctx(cr);
        // A bitmap shows no more than its pixels: dense data are thinned as on the canvas.
        ctx.setThinsDenseData(true);
        page.draw(ctx, size, project);
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Encoding the pixels cannot say how far it is either.
    TaskControl::report(0, 0);
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (!drawn) return std::nullopt;

    toStraightRGBA(pixels);
    return Bitmap{RGBAImage(width, height, std::move(pixels)), size, effective};
}

std::optional<std::vector<std::uint8_t>> imageData(const ExportPage& page, const Project& project, ImageType type,
                                                   double dpi) {
    const std::optional<Bitmap> made = bitmap(page, project, dpi);
    if (!made) return std::nullopt;
    return encode(*made, type);
}

std::vector<std::uint8_t> fileData(const ExportPage& page, const Project& project, ExportFormat format, double dpi) {
    switch (format) {
        case ExportFormat::pdf:
            return pdfData(page, project);
        case ExportFormat::svg:
            return svgData(page, project);
        case ExportFormat::png:
        case ExportFormat::tiff: {
            const ImageType type = format == ExportFormat::png ? ImageType::png : ImageType::tiff;
            return imageData(page, project, type, dpi).value_or(std::vector<std::uint8_t>{});
        }
    }
    return {};
}

}  // namespace lumetrax::GraphExporter
