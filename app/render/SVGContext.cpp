// The SVG writer: graphics state kept here, path data and elements written as text.
#include "app/render/SVGContext.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/render/PNGEncoder.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// One attribute: a blank, the name, "=", the value in double quotation marks.
void attribute(std::string& out, std::string_view name, std::string_view value) {
    // The value goes in as it stands, so text that may hold a quotation mark or other markup has
    // to pass through escape first, as drawText does with its style.
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// Standard Base64 with padding: three bytes make 24 bits, cut into four 6-bit indices into the
// alphabet. The bytes 1, 2, 3 give the indices 0, 16, 8, 3 and so "AQID".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact length of the result, four characters for each started group of three: 4 bytes
    // give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for an input of fewer than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes left over are padded with zero bits and "=" up to four characters: the
    // single byte 1 gives "AQ==", the bytes 1, 2 give "AQI=".
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= std::uint32_t(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A fixed set of characters, independent of the locale, unlike std::isspace, which is also
// undefined for negative char values.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "--" may not stand inside an XML comment: a blank goes between every two adjacent hyphens, so
// that "--" becomes "- -" and a longer run of hyphens cannot leave a pair behind.
std::string commentSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The test looks at what has been written, not at the input, so "---" comes out as "- -
        // -".
        if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
        out += c;
    }
    return out;
}

std::string clipReference(const std::string& id) {
    return "url(#" + id + ")";
}

// The number text: "%.3f" as the C library writes it, trailing zeros and a trailing point
// removed, "-0" written "0", anything not finite "0". Never printf: the process locale may write
// a decimal comma.
//
// A curve of 10^6 points has 2 · 10^6 numbers, so the usual case takes a short road: for
// |v| < 10^12 the product r = v · 1000 is within half a unit in its last place of the exact
// product, so wherever r is not that close to a half, rounding r to the nearest integer rounds
// the exact decimal value the same way as the C library does. The short road writes into `at`
// (room for 24 characters) and answers the end; it answers nothing for values near a half (ties
// of the exact value included), large ones and those that are not finite.
char* shortNumber(char* at, double value) {
    // The negated comparison also turns away NaN, for which every ordered comparison is false.
    if (!(std::fabs(value) < 1e12)) return nullptr;
    double r = value * 1000.0;
    double whole = std::floor(r);
    double fraction = r - whole;  // exact
    // The tolerance grows with r. The value 0.0005 gives r = 0.5 and is refused as a tie; from
    // about |v| = 5.6 · 10^11 the tolerance exceeds one half, so every value from there on is left
    // to the long way.
    if (!(std::fabs(fraction - 0.5) > 4 * std::numeric_limits<double>::epsilon() * std::fabs(r))) return nullptr;
    // Rounds to whole thousandths. With floor below it this holds for negative values too: -0.0004
    // gives r = -0.4, whole = -1, fraction = 0.6 and so n = 0, which is written without a sign.
    auto n = static_cast<std::int64_t>(fraction < 0.5 ? whole : whole + 1);
    if (n == 0) {
        *at = '0';
        return at + 1;
    }
    if (n < 0) *at++ = '-';
    std::uint64_t magnitude = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    // The value is below 10^12 in size, so the whole part needs far fewer than the 16 characters
    // allowed and to_chars cannot run out of room.
    at = std::to_chars(at, at + 16, magnitude / 1000).ptr;
    // Three digits are written with their leading zeros, then trailing zeros are dropped: n = 2050
    // gives "2", then ".050", then "2.05". As decimals is not 0, the loop that drops zeros meets
    // another digit before it reaches the point.
    if (unsigned decimals = static_cast<unsigned>(magnitude % 1000); decimals != 0) {
        at[0] = '.';
        at[1] = static_cast<char>('0' + decimals / 100);
        at[2] = static_cast<char>('0' + decimals / 10 % 10);
        at[3] = static_cast<char>('0' + decimals % 10);
        at += 4;
        while (at[-1] == '0') --at;
    }
    return at;
}

// Tries shortNumber first and takes the slower road through CFormat when that answers nothing.
// Both roads must give the same text for the same value, since which one serves depends on the
// number alone.
void appendNumber(std::string& out, double value) {
    char buffer[24];
    if (char* end = shortNumber(buffer, value)) {
        out.append(buffer, end);
        return;
    }
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    std::string text = CFormat::f(value, 3);
    // Zeros may be dropped only behind a decimal point; without this test a whole number such as
    // "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A small negative value can arrive as "-0.000", which the trimming above leaves as "-0".
    out += text == "-0" ? std::string("0") : text;
}

}  // namespace

SVGContext::SVGContext(Size size, const TextService& text) : size_(size), text_(&text) {}

std::string SVGContext::num(double value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

std::string SVGContext::color(const Color& c) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "#";
    for (double component : {c.r, c.g, c.b}) {
        // Components outside 0 to 1 are clamped, which keeps the table index below within 0 to 15.
        // NaN is sorted out beforehand and counts as 1, because clamp would pass it on and its
        // conversion to int is undefined.
        double v = std::isnan(component) ? 1.0 : std::clamp(component, 0.0, 1.0);
        // A component of 0.5 gives 127.5, rounds to 128 and is written "80".
        int byte = static_cast<int>(std::round(v * 255));
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

std::string SVGContext::family(const Font& font) {
    return fontFamilyList(font);
}

// Works character by character on the raw text, so an entity already in it is escaped again:
// "&lt;" becomes "&amp;lt;" and is shown as it was typed. Apostrophes stay, which is sound since
// attribute encloses its values in double quotation marks. The bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string SVGContext::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The copy takes in colours, line style, transform and clip. The path under construction and the
// counters for ids lie outside the state, so they run on across save and restore.
void SVGContext::saveGState() {
    stack_.push_back(state_);
}

void SVGContext::restoreGState() {
    // A restore without a matching save leaves the state as it is.
    if (stack_.empty()) return;
    state_ = std::move(stack_.back());
    stack_.pop_back();
}

void SVGContext::setStrokeColor(const Color& c) {
    state_.stroke = c;
}
void SVGContext::setFillColor(const Color& c) {
    state_.fill = c;
}
void SVGContext::setLineWidth(double width) {
    state_.lineWidth = width;
}

// The lengths and the phase are kept in the units of the caller; paintAttributes scales them by
// the transform in force when the path is painted. An empty list means a solid line.
void SVGContext::setLineDash(double phase, const std::vector<double>& lengths) {
    state_.dash = lengths;
    state_.dashPhase = phase;
}

void SVGContext::setLineCap(LineCap cap) {
    state_.cap = cap;
}
void SVGContext::setLineJoin(LineJoin join) {
    state_.join = join;
}

void SVGContext::translateBy(double dx, double dy) {
    // The new step is the left operand and the transform so far the right one. The three methods
    // here and drawText share this order, and exchanging the operands would change where
    // everything drawn later lands.
    state_.ctm = AffineTransform::translation(dx, dy).concatenating(state_.ctm);
}

void SVGContext::scaleBy(double sx, double sy) {
    state_.ctm = AffineTransform::scaling(sx, sy).concatenating(state_.ctm);
}

void SVGContext::rotate(double radians) {
    state_.ctm = AffineTransform::rotation(radians).concatenating(state_.ctm);
}

// Clips only narrow until a restore: the rectangle is taken to page coordinates and intersected
// with the one in force, so one definition stands for the whole nest of clips and an element needs
// a single reference. A clip from x = 0 to 100 followed by one from 50 to 150 gives x = 50, width
// = 50.
void SVGContext::clip(const Rect& rect) {
    Rect r = state_.ctm.apply(rect);
    if (state_.clipRect) {
        const Rect& c = *state_.clipRect;
        double x0 = std::max(r.minX(), c.minX()), x1 = std::min(r.maxX(), c.maxX());
        double y0 = std::max(r.minY(), c.minY()), y1 = std::min(r.maxY(), c.maxY());
        // Without an overlap the clip becomes an empty rectangle, which hides what is drawn
        // afterwards. Leaving the clip out instead would show everything.
        r = x1 >= x0 && y1 >= y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{0, 0, 0, 0};
    }
    // The counter is not part of the saved state, so an id is not given out twice even after a
    // restore returns to an earlier clip.
    std::string id = "clip" + std::to_string(++clipCount_);
    std::string def = "<clipPath";
    attribute(def, "id", id);
    def += "><rect";
    attribute(def, "x", num(r.x));
    attribute(def, "y", num(r.y));
    attribute(def, "width", num(r.width));
    attribute(def, "height", num(r.height));
    def += "/></clipPath>";
    defs_.push_back(std::move(def));
    // The rectangle serves the next intersection, the id the references from elements. They
    // describe the same clip and have to be set together.
    state_.clipRect = r;
    state_.clipID = std::move(id);
}

// The transform is applied as the point is added, so changing it later moves only the points that
// follow. Each number is followed by a blank, which separates it from the next number or command;
// emitPath trims the last one.
void SVGContext::appendPoint(Point p) {
    Point q = state_.ctm.apply(p);
    // Both numbers and their blanks in one append where the short road serves.
    char buffer[52];
    // Two numbers of up to 24 characters and two blanks fit the buffer. If the second number is
    // refused, the buffer is dropped unused and both numbers are written below, so the first is
    // not written twice.
    if (char* x = shortNumber(buffer, q.x)) {
        *x++ = ' ';
        if (char* y = shortNumber(x, q.y)) {
            *y++ = ' ';
            path_.append(buffer, y);
            return;
        }
    }
    appendNumber(path_, q.x);
    path_ += ' ';
    appendNumber(path_, q.y);
    path_ += ' ';
}

void SVGContext::move(Point to) {
    path_ += 'M';
    appendPoint(to);
}

void SVGContext::addLine(Point to) {
    path_ += 'L';
    appendPoint(to);
}

// Starts a subpath of its own with "M" and does not join on to the current point.
void SVGContext::addLines(const std::vector<Point>& points) {
    if (points.empty()) return;
    // About 17 characters a point; reserving keeps a long curve from being copied while it grows.
    path_.reserve(path_.size() + points.size() * 18);
    path_ += 'M';
    appendPoint(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path_ += 'L';
        appendPoint(points[i]);
    }
}

// Appends to the path under construction. Transforming the control points is enough for curves,
// because an affine transform maps a Bézier curve to the curve of its mapped control points.
void SVGContext::addPath(const Path& path) {
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
            case Path::Kind::moveTo:
                path_ += 'M';
                appendPoint(e.points[0]);
                break;
            case Path::Kind::lineTo:
                path_ += 'L';
                appendPoint(e.points[0]);
                break;
            case Path::Kind::quadCurveTo:
                path_ += 'Q';
                appendPoint(e.points[0]);
                appendPoint(e.points[1]);
                break;
            case Path::Kind::curveTo:
                path_ += 'C';
                appendPoint(e.points[0]);
                appendPoint(e.points[1]);
                appendPoint(e.points[2]);
                break;
            case Path::Kind::closeSubpath:
                // This command has no point behind it, so it brings its own blank.
                path_ += "Z ";
                break;
        }
    }
}

// The corners are transformed one by one, so a rotated rectangle keeps its true outline instead of
// growing to an upright box. The text is built apart from path_, which lets fill and stroke of a
// rectangle leave a path under construction alone.
std::string SVGContext::rectPath(const Rect& rect) const {
    Point corners[4] = {
        {rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}};
    std::string d;
    for (int i = 0; i < 4; ++i) {
        Point q = state_.ctm.apply(corners[i]);
        d += i == 0 ? "M" : " L";
        d += num(q.x);
        d += ' ';
        d += num(q.y);
    }
    d += " Z";
    return d;
}

void SVGContext::paintAttributes(std::string& element, bool fill, bool stroke) const {
    if (fill) {
        attribute(element, "fill", color(state_.fill));
        if (state_.fill.a < 0.999) attribute(element, "fill-opacity", num(state_.fill.a));
    } else {
        // Has to be written out, since SVG fills a shape black when no fill is given.
        attribute(element, "fill", "none");
    }
    if (stroke) {
        // Path points are already in page coordinates, so widths and dashes have to be scaled
        // here. The factor is the square root of the area scale: a transform scaling by 2 and 8
        // has determinant 16, hence s = 4, and a width of 1.5 is written as 6. The absolute value
        // covers mirrored transforms.
        double s = std::sqrt(std::abs(state_.ctm.determinant()));
        attribute(element, "stroke", color(state_.stroke));
        if (state_.stroke.a < 0.999) attribute(element, "stroke-opacity", num(state_.stroke.a));
        attribute(element, "stroke-width", num(state_.lineWidth * s));
        if (!state_.dash.empty()) {
            std::string lengths;
            for (double length : state_.dash) {
                if (!lengths.empty()) lengths += ' ';
                lengths += num(length * s);
            }
            attribute(element, "stroke-dasharray", lengths);
            // An offset has a meaning only together with a dash pattern, so it is left out for
            // solid lines.
            if (state_.dashPhase != 0) attribute(element, "stroke-dashoffset", num(state_.dashPhase * s));
        }
        // Mitred joins and butt caps are what SVG assumes, so they are not written.
        if (state_.join == LineJoin::round) attribute(element, "stroke-linejoin", "round");
        if (state_.join == LineJoin::bevel) attribute(element, "stroke-linejoin", "bevel");
        if (state_.cap == LineCap::round) attribute(element, "stroke-linecap", "round");
        if (state_.cap == LineCap::square) attribute(element, "stroke-linecap", "square");
    }
}

void SVGContext::emitPath(std::string data, bool fill, bool stroke) {
    std::size_t first = 0, last = data.size();
    while (first < last && isBlank(data[first])) ++first;
    while (last > first && isBlank(data[last - 1])) --last;
    // A path without any command leaves no element behind.
    if (first == last) return;

    // The element is made around the path data in its own buffer: a long curve is moved within
    // it once, not copied into a new one.
    std::string element = std::move(data);
    // The end is cut before the front is replaced, because last counts from the start of the
    // untrimmed data.
    element.resize(last);
    element.replace(0, first, "<path d=\"");
    element += '"';
    paintAttributes(element, fill, stroke);
    // The path has no transform of its own, so the clip, given in page coordinates, can be
    // attached to it directly.
    if (state_.clipID) attribute(element, "clip-path", clipReference(*state_.clipID));
    element += "/>";
    body_.push_back(std::move(element));
}

void SVGContext::strokePath() {
    emitPath(std::move(path_), false, true);
    // A string that has been moved from has an unspecified content; clearing it makes sure that
    // the next path starts empty.
    path_.clear();
}

void SVGContext::drawPath(PathDrawingMode mode) {
    bool fill = mode != PathDrawingMode::stroke;
    bool stroke =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    emitPath(std::move(path_), fill, stroke);
    path_.clear();
}

void SVGContext::fill(const Rect& rect) {
    emitPath(rectPath(rect), true, false);
}

void SVGContext::stroke(const Rect& rect) {
    emitPath(rectPath(rect), false, true);
}

bool SVGContext::drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                           const Color& stroke, double lineWidth) {
    // False tells the caller to draw the marks itself. Both refusals come before anything is
    // written or changed, so no mark can appear twice.
    if (at.size() < markDefinitionMinimum) return false;
    // A coordinate that is not finite is written 0 point by point, which a placement cannot copy.
    for (const Point& p : at)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const bool filled = mode != PathDrawingMode::stroke;
    const bool stroked =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;

    // The definition: the outline through the transform without its translation, painted as the
    // loop paints each mark; each placement then adds its point's page position.
    const GState outer = state_;
    // The outline is built with addPath, which writes into path_, so a path the caller has begun
    // is set aside and put back afterwards.
    std::string pending = std::move(path_);
    path_.clear();
    state_.fill = fill;
    state_.stroke = stroke;
    state_.lineWidth = lineWidth;
    state_.dash.clear();
    state_.dashPhase = 0;
    // With the translation at 0 the symbol holds the linear part of the transform, and each
    // placement adds the full position of its point. For a scale of 2 and a translation of 10, a
    // mark corner at 1 is stored as 2, the point 5 is placed at 20, and together they give 22 = 2
    // · (5 + 1) + 10.
    state_.ctm.tx = 0;
    state_.ctm.ty = 0;
    addPath(mark);
    // The view points into path_, so it may be used only until path_ gets its former content back
    // below.
    std::string_view outline = path_;
    while (!outline.empty() && isBlank(outline.front())) outline.remove_prefix(1);
    while (!outline.empty() && isBlank(outline.back())) outline.remove_suffix(1);
    std::string id;
    if (!outline.empty()) {
        id = "mark" + std::to_string(++markCount_);
        std::string definition = "<symbol";
        attribute(definition, "id", id);
        // A symbol clips to its viewport by default, and the mark lies around the origin.
        attribute(definition, "overflow", "visible");
        definition += "><path";
        attribute(definition, "d", outline);
        paintAttributes(definition, filled, stroked);
        definition += "/></symbol>";
        defs_.push_back(std::move(definition));
    }
    // The placements need the translation again, so the state has to return before the first point
    // is transformed.
    state_ = outer;
    path_ = std::move(pending);
    // An empty outline draws nothing, as each path of the loop would.
    if (id.empty()) return true;

    // The placements, one line each, in one group that carries the clip.
    const auto count = static_cast<std::int64_t>(at.size());
    const std::string head = "<use xlink:href=\"#" + id + "\" x=\"";
    std::string uses;
    // The 28 characters allow for the two numbers and the text around them, the 64 for the group
    // that carries the clip.
    uses.reserve(at.size() * (head.size() + 28) + 64);
    if (state_.clipID) {
        uses += "<g";
        attribute(uses, "clip-path", clipReference(*state_.clipID));
        uses += ">\n";
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // True for i = 1023, 2047 and so on, once in every 1024 marks, which keeps the cost of
        // these calls small beside the writing.
        if ((i & 0x3FF) == 0x3FF) {
            TaskControl::check();
            TaskControl::report(i, count);
        }
        const Point q = state_.ctm.apply(at[static_cast<std::size_t>(i)]);
        // The first placement needs no line break: it either opens the entry or follows the one
        // after the group tag.
        if (i > 0) uses += '\n';
        uses += head;
        appendNumber(uses, q.x);
        uses += "\" y=\"";
        appendNumber(uses, q.y);
        uses += "\"/>";
    }
    if (state_.clipID) uses += "\n</g>";
    body_.push_back(std::move(uses));
    TaskControl::report(count, count);
    return true;
}

// The pixels are embedded as a PNG in a data URI, so the document needs no second file. The target
// rectangle is written in page coordinates.
void SVGContext::drawImage(const RGBAImage& image, const Rect& rect, bool smooth) {
    std::vector<std::uint8_t> png = PNGEncoder::encode(image);
    if (png.empty()) return;
    Rect r = state_.ctm.apply(rect);
    std::string element;
    if (state_.clipID) {
        element += "<g";
        attribute(element, "clip-path", clipReference(*state_.clipID));
        element += '>';
    }
    element += "<image";
    attribute(element, "x", num(r.x));
    attribute(element, "y", num(r.y));
    attribute(element, "width", num(r.width));
    attribute(element, "height", num(r.height));
    // Stretches the image to fill the rectangle exactly. By default SVG would keep the proportions
    // of the image and leave margins.
    attribute(element, "preserveAspectRatio", "none");
    if (!smooth) attribute(element, "style", "image-rendering:pixelated");
    attribute(element, "xlink:href", "data:image/png;base64," + base64(png));
    element += "/>";
    if (state_.clipID) element += "</g>";
    body_.push_back(std::move(element));
}

// Text is laid out in its own coordinates, and a matrix on the group around it carries it to the
// page, so that the glyphs turn and scale along with their positions.
void SVGContext::drawText(const StyledText& text, Point at) {
    if (text.empty()) return;
    TextService::Line line = text_->layout(text);
    AffineTransform m = AffineTransform::translation(at.x, at.y).concatenating(state_.ctm);

    std::string element;
    // The clip sits on an outer group of its own. On the group with the matrix it would be read in
    // the coordinates of the text and be moved and turned with it.
    if (state_.clipID) {
        element += "<g";
        attribute(element, "clip-path", clipReference(*state_.clipID));
        element += '>';
    }
    element += "<g";
    attribute(element, "transform",
              "matrix(" + num(m.a) + " " + num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.tx) + " " +
                  num(m.ty) + ")");
    element += '>';
    for (const TextService::Line::Run& run : line.runs) {
        std::string style = "font-family:" + family(run.font) + ";font-size:" + num(run.font.size) + "px";
        if (run.font.bold) style += ";font-weight:bold";
        if (run.font.italic) style += ";font-style:italic";
        element += "<text";
        attribute(element, "x", num(run.x));
        // SVG places text by its baseline, and y grows downwards. The baseline of the line lies at
        // its ascent, and a positive offset raises the run: an ascent of 10 and an offset of 3
        // give y = 7.
        attribute(element, "y", num(line.ascent - run.offset));
        // Without this, SVG would strip blanks at the ends of a run and merge several into one,
        // and the runs would no longer meet where the layout put them.
        attribute(element, "xml:space", "preserve");
        // A family list may contain quotation marks, which would end the attribute early.
        attribute(element, "style", escape(style));
        // The colour belongs to the run and falls back to black; the fill colour of the graphics
        // state plays no part in text.
        attribute(element, "fill", color(run.run->color.value_or(Color::black())));
        element += '>';
        element += escape(run.run->text);
        element += "</text>";
    }
    element += "</g>";
    if (state_.clipID) element += "</g>";
    body_.push_back(std::move(element));
}

// The definitions stand ahead of the body that refers to them but are collected while drawing, so
// the head can be put together only once drawing is done.
std::string SVGContext::head(const std::optional<std::string>& metadata) const {
    std::string out;
    out += "<?xml";
    attribute(out, "version", "1.0");
    attribute(out, "encoding", "UTF-8");
    out += "?>\n";
    if (metadata) {
        out += "<!-- Created with ";
        out += commentSafe(escape(*metadata));
        // The blank before the closing mark keeps a hyphen at the end of the metadata apart from
        // it.
        out += " -->\n";
    }
    out += "<svg";
    attribute(out, "xmlns", "http://www.w3.org/2000/svg");
    attribute(out, "xmlns:xlink", "http://www.w3.org/1999/xlink");
    attribute(out, "version", "1.1");
    attribute(out, "width", num(size_.width) + "pt");
    attribute(out, "height", num(size_.height) + "pt");
    // With the size in points and a viewBox of the same numbers, one unit of the coordinates is
    // one point on paper: a page 360 wide gets width "360pt" and a viewBox that is 360 units
    // across.
    attribute(out, "viewBox", "0 0 " + num(size_.width) + " " + num(size_.height));
    out += ">\n";
    if (metadata) {
        out += "<metadata>";
        out += escape(*metadata);
        out += "</metadata>\n";
    }
    if (!defs_.empty()) {
        out += "<defs>\n";
        for (std::size_t i = 0; i < defs_.size(); ++i) {
            if (i > 0) out += '\n';
            out += defs_[i];
        }
        out += "\n</defs>\n";
    }
    return out;
}

// One body serves both the string and the byte vector, since both offer reserve and insertion at
// the end. It changes nothing in the context, so a document can be made more than once.
template <typename Buffer>
void SVGContext::assemble(Buffer& out, const std::optional<std::string>& metadata) const {
    const std::string start = head(metadata);
    constexpr std::string_view end = "\n</svg>\n";
    std::size_t total = start.size() + end.size();
    // Counts a line break for each entry though the last has none, so the reserved room is at most
    // one character too large and the buffer is allocated once.
    for (const std::string& b : body_) total += b.size() + 1;
    out.reserve(total);
    auto put = [&out](std::string_view text) { out.insert(out.end(), text.begin(), text.end()); };
    put(start);
    for (std::size_t i = 0; i < body_.size(); ++i) {
        if (i > 0) put("\n");
        put(body_[i]);
    }
    put(end);
}

std::string SVGContext::document(const std::optional<std::string>& metadata) const {
    std::string out;
    assemble(out, metadata);
    return out;
}

std::vector<std::uint8_t> SVGContext::documentBytes(const std::optional<std::string>& metadata) const {
    std::vector<std::uint8_t> out;
    assemble(out, metadata);
    return out;
}

}  // namespace lumetrax
