// Page export: cairo's PDF surface writing into a growing buffer, our SVG writer, and cairo image
// surfaces turned into straight RGBA and encoded with libpng or libtiff, whose resolution and
// text tags come out exactly as set.
#include "app/render/export/GraphExporter.hpp"

#include <QCoreApplication>
#include <QString>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "app/render/output/CairoContext.hpp"
#include "app/render/output/DensePDFPaths.hpp"
#include "app/render/output/PDFDictionaries.hpp"
#include "app/render/output/PDFStreams.hpp"
#include "app/render/output/PNGEncoder.hpp"
#include "app/render/output/SVGContext.hpp"
#include "app/render/output/TIFFEncoder.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::GraphExporter {

namespace {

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
        if (growPDFBufferForTests) growPDFBufferForTests();
        out->bytes.insert(out->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        // cairo keeps what its stream answers as the surface's status: the user is then told
        // that memory ran out, not that a write failed.
        return CAIRO_STATUS_NO_MEMORY;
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

// Draws on `surface`, scaled by `scale`, through a CairoContext, and returns the drawing's status.
// Where the drawing throws (it was cancelled), the surface is destroyed and the exception goes on:
// a PDF surface's last writes are then refused at once (appendBytes).
template <class Draw>
cairo_status_t drawOn(cairo_surface_t* surface, double scale, Draw&& draw) {
    cairo_t* cr = cairo_create(surface);
    if (scale != 1) cairo_scale(cr, scale, scale);
    try {
        CairoContext ctx(cr);
        draw(ctx);
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    return drawn;
}

// The document cairo wrote, or why it could not: the first status of the surface or the drawing
// that was not a success (the bytes are then empty).
struct PDFMade {
    std::vector<std::uint8_t> bytes;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
};

// The page as cairo writes it; with `densePaths`, very long paths stood in for and kept there.
PDFMade cairoPDF(const ExportPage& page, const Project& project, DensePDFPaths* densePaths) {
    const Size size = page.size();
    PDFOutput out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &out, size.width, size.height);
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {{}, status};
    }
    const std::string creator = creatorText();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, page.name().c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, creator.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, creator.c_str());
    // cairo's page space is already y-down from the top-left corner in points: no flip.
    const cairo_status_t drawn = drawOn(surface, 1, [&](CairoContext& ctx) {
        ctx.setDensePDFPaths(densePaths);
        page.draw(ctx, size, project);
        out.marks = ctx.marksPlaced();
        out.markBytes = ctx.markBytesExpected();
    });
    // cairo writes the whole page now, from what the drawing recorded. Of many marks the
    // progress counts those written as the bytes come; else it shows work going on instead of
    // standing at the last mark drawn.
    TaskControl::report(0, out.marks);
    cairo_surface_finish(surface);  // writes the page and the trailer
    const cairo_status_t written = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // A document cut short must not pass for a good one. A drawing that failed is the cause of
    // whatever finishing it then says.
    if (drawn != CAIRO_STATUS_SUCCESS) return {{}, drawn};
    if (written != CAIRO_STATUS_SUCCESS) return {{}, written};
    if (out.marks > 0) TaskControl::report(out.marks, out.marks);
    return {std::move(out.bytes), CAIRO_STATUS_SUCCESS};
}

// The document with each key of its dictionaries once (cairo repeats the name of a form in the
// page's resources for every placement of it); as it is where it is not laid out as expected.
PDFMade withKeysOnce(PDFMade made) {
    if (made.bytes.empty()) return made;
    if (std::optional<std::vector<std::uint8_t>> once =
            PDFStreams::rewriteObjects(made.bytes, PDFDictionaries::keysOnce))
        made.bytes = std::move(*once);
    return made;
}

// pdfData() with the status that left its bytes empty.
PDFMade makePDF(const ExportPage& page, const Project& project) {
    // Very long paths are written by us into the document cairo writes; should that fail, cairo
    // writes the page whole.
    DensePDFPaths densePaths;
    PDFMade made = cairoPDF(page, project, &densePaths);
    if (made.bytes.empty() || densePaths.empty()) return withKeysOnce(std::move(made));
    if (std::optional<std::vector<std::uint8_t>> written = densePaths.written(made.bytes))
        return withKeysOnce({std::move(*written), CAIRO_STATUS_SUCCESS});
    return withKeysOnce(cairoPDF(page, project, nullptr));
}

}  // namespace

namespace {

bool isBitmap(ExportFormat format) {
    return format == ExportFormat::png || format == ExportFormat::tiff;
}

// The pixel sides of the page at the resolution, rounded half away from zero (std::round).
std::pair<double, double> pixelSides(const ExportPage& page, double effective) {
    const Size size = page.size();
    const double scale = effective / 72;
    return {std::round(scale * size.width), std::round(scale * size.height)};
}

Failure failure(Failure::Cause cause, const ExportPage& page, ExportFormat format) {
    Failure f;
    f.cause = cause;
    f.format = format;
    f.pageCM = page.sizeCM();
    return f;
}

Failure imageFailure(Failure::Cause cause, const ExportPage& page, ExportFormat format, double effective) {
    Failure f = failure(cause, page, format);
    f.dpi = effective;
    std::tie(f.pixelsWide, f.pixelsHigh) = pixelSides(page, effective);
    return f;
}

// The page in pixels, or why it cannot be had; `format` only names the file in a failure.
std::variant<Bitmap, Failure> makeBitmap(const ExportPage& page, const Project& project, double dpi,
                                         ExportFormat format) {
    if (std::optional<Failure> refused = sizeRefusal(page, format, dpi)) return std::move(*refused);
    const Size size = page.size();
    const double effective = effectiveDPI(dpi);
    const double scale = effective / 72;
    const auto [w, h] = pixelSides(page, effective);
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride != width * 4) return imageFailure(Failure::Cause::imageTooLarge, page, format, effective);

    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return imageFailure(Failure::Cause::noMemory, page, format, effective);
    }
    const auto cairoFailure = [&](cairo_status_t status) {
        Failure f = imageFailure(Failure::Cause::drawing, page, format, effective);
        f.detail = cairo_status_to_string(status);
        return f;
    };
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return cairoFailure(status);
    }
    // One unit a point, y down from the top-left corner.
    const cairo_status_t drawn = drawOn(surface, scale, [&](CairoContext& ctx) {
        // A bitmap shows no more than its pixels: dense data are thinned as on the canvas.
        ctx.setThinsDenseData(true);
        page.draw(ctx, size, project);
    });
    // Encoding the pixels cannot say how far it is either.
    TaskControl::report(0, 0);
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (drawn != CAIRO_STATUS_SUCCESS) return cairoFailure(drawn);

    toStraightRGBA(pixels);
    return Bitmap{RGBAImage(width, height, std::move(pixels)), size, effective};
}

// A number as the messages show it, whatever the locale: "∞" for what no number holds, else with
// the given significant digits or, without them, the shortest text that reads back as the value
// (a side of 200000.5 cm is not shown as the limit of 200000).
QString shown(double value, std::optional<int> digits = std::nullopt) {
    if (!std::isfinite(value)) return QString::fromUtf8("\u221E");
    return QString::fromStdString(digits ? CFormat::g(value, *digits) : CFormat::shortest(value));
}

QString formatName(ExportFormat format) {
    switch (format) {
        case ExportFormat::pdf:
            return QStringLiteral("PDF");
        case ExportFormat::svg:
            return QStringLiteral("SVG");
        case ExportFormat::png:
            return QStringLiteral("PNG");
        case ExportFormat::tiff:
            return QStringLiteral("TIFF");
    }
    return {};
}

}  // namespace

QString Failure::text(Lang lang) const {
    const QString width = shown(pageCM.width), height = shown(pageCM.height);
    const QString pixels = shown(pixelsWide, 15), pixelsTall = shown(pixelsHigh, 15);
    switch (cause) {
        case Cause::pageTooLarge:
            return L10n::format(
                L10n::text("The page is %@ \u00D7 %@ cm; %@ pages can be at most %@ cm on each side.", lang),
                {width, height, formatName(format), shown(maxVectorSideCM, 15)});
        case Cause::imageTooLarge:
            return L10n::format(L10n::text("The page is %@ \u00D7 %@ cm, %@ \u00D7 %@ pixels at %@ dpi; %@ images "
                                           "can be at most %@ pixels on each side and %@ pixels in all.",
                                           lang),
                                {width, height, pixels, pixelsTall, shown(dpi, 6), formatName(format),
                                 shown(maxImageSide, 15), shown(static_cast<double>(maxPixels), 15)});
        case Cause::noMemory:
            return L10n::format(L10n::text("There is not enough memory for an image of %@ \u00D7 %@ pixels.", lang),
                                {pixels, pixelsTall});
        case Cause::drawing:
            return L10n::format(L10n::text("The page could not be drawn (%@).", lang),
                                {QString::fromStdString(detail)});
        case Cause::encoding:
            return L10n::format(L10n::text("The image could not be encoded as %@.", lang), {formatName(format)});
    }
    return {};
}

std::optional<Failure> sizeRefusal(const ExportPage& page, ExportFormat format, double dpi) {
    if (!isBitmap(format)) {
        const Size cm = page.sizeCM();
        // Written so that a side that is not a number is refused too (none reaches here today).
        if (cm.width <= maxVectorSideCM && cm.height <= maxVectorSideCM) return std::nullopt;
        return failure(Failure::Cause::pageTooLarge, page, format);
    }
    const double effective = effectiveDPI(dpi);
    const auto [w, h] = pixelSides(page, effective);
    // Refused before allocating: under overcommit an oversized buffer may be granted and the
    // process killed later while drawing into it. Sides under a pixel cannot come from a page of
    // at least 2 cm at 36 dpi or more.
    if (w >= 1 && h >= 1 && w <= maxImageSide && h <= maxImageSide && w * h <= static_cast<double>(maxPixels))
        return std::nullopt;
    return imageFailure(Failure::Cause::imageTooLarge, page, format, effective);
}

std::vector<std::uint8_t> pdfData(const ExportPage& page, const Project& project) {
    if (sizeRefusal(page, ExportFormat::pdf, 0)) return {};
    return makePDF(page, project).bytes;
}

std::vector<std::uint8_t> svgData(const ExportPage& page, const Project& project) {
    if (sizeRefusal(page, ExportFormat::svg, 0)) return {};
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
    std::variant<Bitmap, Failure> made = makeBitmap(page, project, dpi, ExportFormat::png);
    if (Bitmap* b = std::get_if<Bitmap>(&made)) return std::move(*b);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> imageData(const ExportPage& page, const Project& project, ImageType type,
                                                   double dpi) {
    const std::optional<Bitmap> made = bitmap(page, project, dpi);
    if (!made) return std::nullopt;
    return encode(*made, type);
}

FileData file(const ExportPage& page, const Project& project, ExportFormat format, double dpi) {
    if (std::optional<Failure> refused = sizeRefusal(page, format, dpi)) return {{}, std::move(refused)};
    FileData out;
    if (isBitmap(format)) {
        std::variant<Bitmap, Failure> made = makeBitmap(page, project, dpi, format);
        if (Failure* f = std::get_if<Failure>(&made)) return {{}, std::move(*f)};
        const ImageType type = format == ExportFormat::png ? ImageType::png : ImageType::tiff;
        out.bytes = encode(std::get<Bitmap>(made), type).value_or(std::vector<std::uint8_t>{});
        if (out.bytes.empty()) out.failure = failure(Failure::Cause::encoding, page, format);
        return out;
    }
    if (format == ExportFormat::svg) {
        // Our writer always gives a document once the page's size is accepted.
        out.bytes = svgData(page, project);
        return out;
    }
    PDFMade made = makePDF(page, project);
    out.bytes = std::move(made.bytes);
    if (out.bytes.empty()) {
        // In cairo's words: memory that ran out while it wrote the page, a drawing it could not
        // take.
        out.failure = failure(Failure::Cause::drawing, page, format);
        out.failure->detail = cairo_status_to_string(made.status);
    }
    return out;
}

std::vector<std::uint8_t> fileData(const ExportPage& page, const Project& project, ExportFormat format, double dpi) {
    return file(page, project, format, dpi).bytes;
}

}  // namespace lumetrax::GraphExporter
