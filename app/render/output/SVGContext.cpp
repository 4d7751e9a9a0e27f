// The SVG writer: graphics state kept here, path data and elements written as text.
#include "app/render/output/SVGContext.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "app/render/output/PNGEncoder.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// One attribute: a blank, the name, "=", the value in double quotation marks.
void attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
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

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "--" may not stand inside an XML comment: a blank goes between every two adjacent hyphens, so
// that "--" becomes "- -" and a longer run of hyphens cannot leave a pair behind.
std::string commentSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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
    if (!(std::fabs(value) < 1e12)) return nullptr;
    double r = value * 1000.0;
    double whole = std::floor(r);
    double fraction = r - whole;  // exact
    if (!(std::fabs(fraction - 0.5) > 4 * std::numeric_limits<double>::epsilon() * std::fabs(r))) return nullptr;
    auto n = static_cast<std::int64_t>(fraction < 0.5 ? whole : whole + 1);
    if (n == 0) {
        *at = '0';
        return at + 1;
    }
    if (n < 0) *at++ = '-';
    std::uint64_t magnitude = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    at = std::to_chars(at, at + 16, magnitude / 1000).ptr;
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
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    out += text == "-0" ? std::string("0") : text;
}

// One command of path data as this writer writes it: a letter, then its numbers each followed by
// a blank (the last one's blank may have been trimmed).
struct Command {
    char letter = 0;
    std::size_t end = 0;  // where the next command starts
    Point points[3];
    int count = 0;
    std::string_view endText;  // the end point's two numbers as written
};

bool readCommand(std::string_view d, std::size_t at, Command& c) {
    c.letter = d[at];
    const int numbers = c.letter == 'M' || c.letter == 'L' ? 2
                        : c.letter == 'Q'                  ? 4
                        : c.letter == 'C'                  ? 6
                        : c.letter == 'Z'                  ? 0
                                                           : -1;
    if (numbers < 0) return false;
    std::size_t i = at + 1, endStart = i;
    double v[6] = {};
    for (int k = 0; k < numbers; ++k) {
        while (i < d.size() && d[i] == ' ') ++i;
        if (k == numbers - 2) endStart = i;
        const auto [ptr, ec] = std::from_chars(d.data() + i, d.data() + d.size(), v[k]);
        if (ec != std::errc()) return false;
        i = static_cast<std::size_t>(ptr - d.data());
    }
    c.endText = numbers > 0 ? d.substr(endStart, i - endStart) : std::string_view();
    while (i < d.size() && isBlank(d[i])) ++i;
    c.end = i;
    c.count = numbers / 2;
    for (int k = 0; k < c.count; ++k) c.points[k] = {v[2 * k], v[2 * k + 1]};
    return true;
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The length of a curve from `from` through the control points to the last one, from a polyline
// of 16 steps: close enough to carry a dash pattern over a cut.
double curveLength(Point from, const Point* points, int count) {
    auto at = [&](double t) {
        const double u = 1 - t;
        if (count == 2)
            return Point{u * u * from.x + 2 * u * t * points[0].x + t * t * points[1].x,
                         u * u * from.y + 2 * u * t * points[0].y + t * t * points[1].y};
        return Point{
            u * u * u * from.x + 3 * u * u * t * points[0].x + 3 * u * t * t * points[1].x + t * t * t * points[2].x,
            u * u * u * from.y + 3 * u * u * t * points[0].y + 3 * u * t * t * points[1].y + t * t * t * points[2].y};
    };
    double length = 0;
    Point last = from;
    for (int step = 1; step <= 16; ++step) {
        const Point p = at(step / 16.0);
        length += distance(last, p);
        last = p;
    }
    return length;
}

// How far a polyline turns at `b` coming from `a` and going on to `c`, in radians; a segment
// of no length turns it as far as it can.
double turnAt(Point a, Point b, Point c) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0)) return std::numbers::pi;
    return std::atan2(std::abs(ux * vy - uy * vx), ux * vx + uy * vy);
}

// The miter limit cairo strokes with (no drawer changes it); a reader left to SVG's default
// strokes with 4.
constexpr double miterLimit = 10;
constexpr double defaultMiterLimit = 4;

// Whether a mitred stroke has a corner that the two limits draw differently, from its commands
// in order. A corner turning from direction u to v is mitred where limit² · (1 + cos(u, v)) ≥ 2
// (cairo's test; SVG's, 1 / sin(half the corner's angle) within the limit, is the same): with
// that ratio between 4 and 10 cairo mitres the corner and a reader left to SVG's default bevels
// it. Where no corner does, the limit cannot show and is not written, which leaves right angles,
// single segments and gentle curves as they were. Corners are those of the numbers as written;
// a segment of no length has no direction and is passed over, and one shorter than a printer's
// dot may fall into one point of a reader's grid (cairo's is a 256th of a device pixel), so the
// corner between the segments either side of it counts too. A closed subpath has a corner where
// it closes; joins within a curve are the reader's business.
class MiterCorners {
public:
    // Takes the next command; true once a corner shows the limit.
    bool take(const Command& c) {
        switch (c.letter) {
            case 'M':
                start_ = cur_ = c.points[0];
                first_ = last_ = firstLong_ = lastLong_ = std::nullopt;
                shortSince_ = shortFirst_ = false;
                break;
            case 'L':
                segment(toward(cur_, {c.points[0]}), toward(cur_, {c.points[0]}), c.points[0]);
                cur_ = c.points[0];
                break;
            case 'Q':
                segment(toward(cur_, {c.points[0], c.points[1]}), away(c.points[1], {c.points[0], cur_}), c.points[1]);
                cur_ = c.points[1];
                break;
            case 'C':
                segment(toward(cur_, {c.points[0], c.points[1], c.points[2]}),
                        away(c.points[2], {c.points[1], c.points[0], cur_}), c.points[2]);
                cur_ = c.points[2];
                break;
            default:  // Z: a line back to the start, then the corner where the subpath closes
                segment(toward(cur_, {start_}), toward(cur_, {start_}), start_);
                if (first_ && last_ && differs(*last_, *first_)) shows_ = true;
                if ((shortSince_ || shortFirst_) && firstLong_ && lastLong_ && differs(*lastLong_, *firstLong_))
                    shows_ = true;
                cur_ = start_;
                first_ = last_ = firstLong_ = lastLong_ = std::nullopt;
                shortSince_ = shortFirst_ = false;
                break;
        }
        return shows_;
    }
    bool shows() const { return shows_; }

private:
    // 1/1200 inch in points.
    static constexpr double printerDot = 72.0 / 1200;

    static bool differs(Point u, Point v) {
        const double h = (1 + (u.x * v.x + u.y * v.y) / (std::hypot(u.x, u.y) * std::hypot(v.x, v.y))) / 2;
        // A little to spare either way for the readers' rounding.
        return h >= 0.99 / (miterLimit * miterLimit) && h <= 1.01 / (defaultMiterLimit * defaultMiterLimit);
    }
    // The direction from `from` to the first of `to` that lies elsewhere; none (0, 0) if none does.
    static Point toward(Point from, std::initializer_list<Point> to) {
        for (const Point& p : to)
            if (p.x != from.x || p.y != from.y) return {p.x - from.x, p.y - from.y};
        return {0, 0};
    }
    static Point away(Point to, std::initializer_list<Point> from) {
        for (const Point& p : from)
            if (p.x != to.x || p.y != to.y) return {to.x - p.x, to.y - p.y};
        return {0, 0};
    }
    // A segment from the current point to `end`, leaving in direction `in` and arriving in `out`.
    void segment(Point in, Point out, Point end) {
        if (in.x == 0 && in.y == 0) return;
        if (last_ && differs(*last_, in)) shows_ = true;
        const bool isShort = std::hypot(end.x - cur_.x, end.y - cur_.y) < printerDot;
        if (!isShort && shortSince_ && lastLong_ && differs(*lastLong_, in)) shows_ = true;
        if (!first_) first_ = in;
        last_ = out;
        if (isShort) {
            shortSince_ = true;
            if (!firstLong_) shortFirst_ = true;
        } else {
            if (!firstLong_) firstLong_ = in;
            lastLong_ = out;
            shortSince_ = false;
        }
    }

    Point start_{}, cur_{};
    // The directions the subpath starts and (so far) ends in, and those of its segments a
    // printer's dot long or more.
    std::optional<Point> first_, last_, firstLong_, lastLong_;
    bool shortSince_ = false;  // a short segment since the last long one
    bool shortFirst_ = false;  // a short segment before the first long one
    bool shows_ = false;
};

// Whether a mitred stroke of the path data `d` shows the miter limit; data this cannot read
// counts as showing it.
bool miterLimitShows(std::string_view d) {
    MiterCorners corners;
    for (std::size_t at = 0; at < d.size();) {
        if (isBlank(d[at])) {
            ++at;
            continue;
        }
        Command c;
        if (!readCommand(d, at, c)) return true;
        if (corners.take(c)) return true;
        at = c.end;
    }
    return false;
}

// An upright ellipse as Path::circle and Builder::addEllipse build it: a move to its right end,
// four quarter curves and a close; none for any other outline.
struct Ellipse {
    double cx, cy, rx, ry;
};
std::optional<Ellipse> uprightEllipse(const Path& mark) {
    const std::vector<Path::Element>& e = mark.elements();
    if (e.size() != 6 || e[0].kind != Path::Kind::moveTo || e[5].kind != Path::Kind::closeSubpath) return std::nullopt;
    for (std::size_t k = 1; k <= 4; ++k)
        if (e[k].kind != Path::Kind::curveTo) return std::nullopt;
    const Point right = e[0].points[0], below = e[1].points[2], left = e[2].points[2];
    const Ellipse found{(right.x + left.x) / 2, right.y, (right.x - left.x) / 2, below.y - right.y};
    if (!(found.rx > 0 && found.ry > 0) || !std::isfinite(found.cx + found.cy + found.rx + found.ry)) return std::nullopt;
    const Path again = Path::Builder()
                           .addEllipse({found.cx - found.rx, found.cy - found.ry, 2 * found.rx, 2 * found.ry})
                           .build();
    const double tolerance = 1e-9 * (found.rx + found.ry + std::abs(found.cx) + std::abs(found.cy));
    for (std::size_t k = 0; k < 5; ++k)
        for (std::size_t j = 0; j < (k == 0 ? 1u : 3u); ++j) {
            const Point a = e[k].points[j], b = again.elements()[k].points[j];
            if (!(std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance)) return std::nullopt;
        }
    return found;
}

// A number of thousandths written as num() writes it.
void appendThousandths(std::string& out, std::int64_t v) {
    if (v == 0) {
        out += '0';
        return;
    }
    if (v < 0) out += '-';
    const std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + 20, magnitude / 1000).ptr;
    out.append(buffer, end);
    if (unsigned decimals = static_cast<unsigned>(magnitude % 1000); decimals != 0) {
        char digits[4] = {'.', static_cast<char>('0' + decimals / 100), static_cast<char>('0' + decimals / 10 % 10),
                          static_cast<char>('0' + decimals % 10)};
        int n = 4;
        while (digits[n - 1] == '0') --n;
        out.append(digits, static_cast<std::size_t>(n));
    }
}

// A number of thousandths after another: a blank between them unless its sign parts them.
void appendSeparated(std::string& out, std::int64_t v) {
    if (v >= 0) out += ' ';
    appendThousandths(out, v);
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
        double v = std::isnan(component) ? 1.0 : std::clamp(component, 0.0, 1.0);
        int byte = static_cast<int>(std::round(v * 255));
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

std::string SVGContext::family(const Font& font) {
    return fontFamilyList(font);
}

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

void SVGContext::saveGState() {
    stack_.push_back(state_);
}

void SVGContext::restoreGState() {
    if (stack_.empty()) return;
    state_ = std::move(stack_.back());
    stack_.pop_back();
}

void SVGContext::beginGroup() {
    groups_.push_back(body_.size());
    body_.emplace_back();
}

void SVGContext::endGroup(double alpha) {
    if (groups_.empty()) return;
    const std::size_t start = groups_.back();
    groups_.pop_back();
    // A group that holds nothing is no element.
    if (start + 1 == body_.size()) {
        body_.pop_back();
        return;
    }
    std::string& tag = body_[start];
    tag = "<g";
    if (std::isfinite(alpha) && alpha < 0.9995) attribute(tag, "opacity", num(std::max(alpha, 0.0)));
    tag += '>';
    body_.push_back("</g>");
    ++elements_;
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
    state_.ctm = AffineTransform::translation(dx, dy).concatenating(state_.ctm);
}

void SVGContext::scaleBy(double sx, double sy) {
    state_.ctm = AffineTransform::scaling(sx, sy).concatenating(state_.ctm);
}

void SVGContext::rotate(double radians) {
    state_.ctm = AffineTransform::rotation(radians).concatenating(state_.ctm);
}

void SVGContext::clip(const Rect& rect) {
    Rect r = state_.ctm.apply(rect);
    if (state_.clipRect) {
        const Rect& c = *state_.clipRect;
        double x0 = std::max(r.minX(), c.minX()), x1 = std::min(r.maxX(), c.maxX());
        double y0 = std::max(r.minY(), c.minY()), y1 = std::min(r.maxY(), c.maxY());
        r = x1 >= x0 && y1 >= y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{0, 0, 0, 0};
    }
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
    elements_ += 2;
    state_.clipRect = r;
    state_.clipID = std::move(id);
}

void SVGContext::appendPoint(Point p) {
    Point q = state_.ctm.apply(p);
    {
        // As written: a coordinate that is not finite is written 0.
        const double x = std::isfinite(q.x) ? q.x : 0, y = std::isfinite(q.y) ? q.y : 0;
        if (!pathHasPoints_) {
            pathMinX_ = pathMaxX_ = x;
            pathMinY_ = pathMaxY_ = y;
            pathHasPoints_ = true;
        } else {
            pathMinX_ = std::min(pathMinX_, x);
            pathMaxX_ = std::max(pathMaxX_, x);
            pathMinY_ = std::min(pathMinY_, y);
            pathMaxY_ = std::max(pathMaxY_, y);
        }
    }
    // Both numbers and their blanks in one append where the short road serves.
    char buffer[52];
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
                path_ += "Z ";
                break;
        }
    }
}

std::string SVGContext::rectPath(const Rect& rect, Rect* bounds) const {
    Point corners[4] = {
        {rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}};
    std::string d;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        Point q = state_.ctm.apply(corners[i]);
        const double x = std::isfinite(q.x) ? q.x : 0, y = std::isfinite(q.y) ? q.y : 0;
        x0 = i == 0 ? x : std::min(x0, x);
        x1 = i == 0 ? x : std::max(x1, x);
        y0 = i == 0 ? y : std::min(y0, y);
        y1 = i == 0 ? y : std::max(y1, y);
        d += i == 0 ? "M" : " L";
        d += num(q.x);
        d += ' ';
        d += num(q.y);
    }
    d += " Z";
    if (bounds) *bounds = {x0, y0, x1 - x0, y1 - y0};
    return d;
}

void SVGContext::paintAttributes(std::string& element, bool fill, bool stroke, const Painting& painting) const {
    if (fill) {
        attribute(element, "fill", color(state_.fill));
        if (state_.fill.a < 0.999 && painting.opacity) attribute(element, "fill-opacity", num(state_.fill.a));
    } else {
        attribute(element, "fill", "none");
    }
    if (stroke) {
        double s = std::sqrt(std::abs(state_.ctm.determinant()));
        attribute(element, "stroke", color(state_.stroke));
        if (state_.stroke.a < 0.999 && painting.opacity) attribute(element, "stroke-opacity", num(state_.stroke.a));
        attribute(element, "stroke-width", num(state_.lineWidth * s));
        if (!state_.dash.empty()) {
            std::string lengths;
            for (double length : state_.dash) {
                if (!lengths.empty()) lengths += ' ';
                lengths += num(length * s);
            }
            attribute(element, "stroke-dasharray", lengths);
            if (painting.dashAdvance != 0)
                attribute(element, "stroke-dashoffset", num(state_.dashPhase * s + painting.dashAdvance));
            else if (state_.dashPhase != 0)
                attribute(element, "stroke-dashoffset", num(state_.dashPhase * s));
        }
        if (state_.join == LineJoin::round) attribute(element, "stroke-linejoin", "round");
        if (state_.join == LineJoin::bevel) attribute(element, "stroke-linejoin", "bevel");
        if (state_.join == LineJoin::miter && painting.miterLimit)
            attribute(element, "stroke-miterlimit", num(miterLimit));
        if (state_.cap == LineCap::round) attribute(element, "stroke-linecap", "round");
        if (state_.cap == LineCap::square) attribute(element, "stroke-linecap", "square");
    }
}

double SVGContext::strokeReach() const {
    const double half = state_.lineWidth * std::sqrt(std::abs(state_.ctm.determinant())) / 2;
    // A mitre reaches out up to the mitre limit times the half width (cairo's, written where it
    // shows; where it is not, the reader's 4 mitres no corner farther); a square cap √2 times it
    // at a corner.
    const double reach = half * (state_.join == LineJoin::miter ? miterLimit : std::numbers::sqrt2);
    return std::isfinite(reach) ? std::abs(reach) : std::numeric_limits<double>::infinity();
}

bool SVGContext::clippedAway(const std::optional<Rect>& bounds) const {
    if (!state_.clipRect) return false;
    const Rect& c = *state_.clipRect;
    // A clip of no area shows nothing, whatever is drawn in it.
    if (!(c.width > 0 && c.height > 0)) return true;
    if (!bounds) return false;
    // Only what lies wholly on the far side of an edge, or on it, is left out.
    return !(bounds->minX() < c.maxX() && bounds->maxX() > c.minX() && bounds->minY() < c.maxY() &&
             bounds->maxY() > c.minY());
}

void SVGContext::emitPath(std::string data, bool fill, bool stroke, const std::optional<Rect>& bounds) {
    std::size_t first = 0, last = data.size();
    while (first < last && isBlank(data[first])) ++first;
    while (last > first && isBlank(data[last - 1])) --last;
    if (first == last) return;
    std::optional<Rect> reach = bounds;
    if (reach && stroke) {
        const double r = strokeReach();
        reach = Rect{reach->x - r, reach->y - r, reach->width + 2 * r, reach->height + 2 * r};
        if (!std::isfinite(r)) reach.reset();
    }
    if (clippedAway(reach)) return;
    const std::string_view trimmed = std::string_view(data).substr(first, last - first);
    Painting painting;
    if (last - first > limits_.attributeBytes) {
        // The pieces of a stroke may overlap one another (those of a fill lie apart), and each
        // translucent piece would be composited over the others where they do: painted opaque
        // in a group that carries the opacity, they are composited once, as the one path is.
        const bool grouped = stroke && !fill && state_.stroke.a < 0.999;
        painting.opacity = !grouped;
        bool miterShows = false;
        const std::vector<PathPiece> split = pieces(trimmed, fill, stroke, miterShows);
        if (!split.empty()) {
            painting.miterLimit = miterShows;
            std::vector<std::string> heads(split.size()), tails(split.size());
            for (std::size_t i = 0; i < split.size(); ++i) {
                std::string& head = heads[i];
                if (i == 0 && grouped) {
                    head += "<g";
                    attribute(head, "opacity", num(state_.stroke.a));
                    if (state_.clipID) attribute(head, "clip-path", clipReference(*state_.clipID));
                    head += ">\n";
                }
                if (i > 0) head += '\n';
                head += "<path d=\"";
                head += split[i].prefix;
                std::string& tail = tails[i];
                tail += '"';
                painting.dashAdvance = split[i].dash;
                paintAttributes(tail, fill, stroke, painting);
                // A group that carries the opacity carries the clip too.
                if (state_.clipID && painting.opacity) attribute(tail, "clip-path", clipReference(*state_.clipID));
                tail += "/>";
                if (i + 1 == split.size() && grouped) tail += "\n</g>";
            }
            body_.push_back(layOutPieces(std::move(data), first, split, heads, tails));
            elements_ += split.size() + (grouped ? 1 : 0);
            return;
        }
        painting.opacity = true;
    }
    painting.miterLimit = stroke && state_.join == LineJoin::miter && miterLimitShows(trimmed);

    // The element is made around the path data in its own buffer: a long curve is moved within
    // it once, not copied into a new one.
    std::string element = std::move(data);
    element.resize(last);
    element.replace(0, first, "<path d=\"");
    element += '"';
    paintAttributes(element, fill, stroke, painting);
    if (state_.clipID) attribute(element, "clip-path", clipReference(*state_.clipID));
    element += "/>";
    body_.push_back(std::move(element));
    ++elements_;
}

// A stroke is cut at a vertex, where the next piece moves to that vertex again: the pieces' ends
// meet there with their caps instead of the join. Of the vertices in the second half of a piece
// the cut takes a move (the pieces then join exactly), else the one where the path turns least,
// where caps and join differ least (not at all with round caps and joins, as every dense curve
// is drawn). A dash pattern goes on in the next piece where it stopped. A closed subpath is cut
// only between subpaths. A fill is cut only between subpaths, and only when the pieces' bounds
// do not meet, which paints exactly what the whole path paints; otherwise it stays whole.
std::vector<SVGContext::PathPiece> SVGContext::pieces(std::string_view d, bool fill, bool stroke,
                                                      bool& miterShows) const {
    const std::size_t limit = std::max<std::size_t>(limits_.attributeBytes, 64);
    // Which subpaths are closed: only command letters are letters in this writer's data.
    std::vector<bool> closed;
    for (char ch : d) {
        if (ch == 'M') closed.push_back(false);
        if (ch == 'Z' && !closed.empty()) closed.back() = true;
    }
    // A cut within a stroke's subpath starts the next piece with a move to the vertex, written
    // as `vertex` is; a cut at a move needs none.
    struct Cut {
        std::size_t at = 0;
        std::string_view vertex;
        double dash = 0;
        double turn = 0;
    };
    // The length along the subpath is only wanted to carry a dash pattern over a cut.
    const bool dashed = stroke && !state_.dash.empty();
    std::vector<PathPiece> out;
    PathPiece current;
    std::optional<Cut> best;
    Point start{}, cur{}, from{};
    std::string_view curText;
    char previous = 0;
    double along = 0;
    std::size_t subpath = 0;
    // Whether the miter limit shows, found on the way rather than by reading the data again.
    MiterCorners corners;
    const bool mitred = stroke && state_.join == LineJoin::miter;
    for (std::size_t at = 0; at < d.size();) {
        Command c;
        if (!readCommand(d, at, c) || (at == 0 && c.letter != 'M')) return {};
        if (mitred && !corners.shows()) corners.take(c);
        // Only vertices in the second half of a piece are weighed as its cut.
        if (const std::size_t size = at - current.begin + current.prefix.size();
            at > current.begin && size >= limit / 2 && size <= limit) {
            std::optional<Cut> cut;
            if (c.letter == 'M') {
                cut = Cut{at, {}, 0, -1};
            } else if (!fill && c.letter != 'Z' && previous != 'Z' && !closed[subpath - 1]) {
                cut = Cut{at, curText, along, turnAt(from, cur, c.points[0])};
            }
            if (cut && (!best || cut->turn <= best->turn)) best = cut;
        }
        if (c.end - current.begin + current.prefix.size() > limit && best) {
            current.end = best->at;
            out.push_back(std::move(current));
            current = PathPiece{best->at, best->at, {}, best->dash};
            if (!best->vertex.empty()) {
                current.prefix.reserve(best->vertex.size() + 2);
                current.prefix += 'M';
                current.prefix += best->vertex;
                current.prefix += ' ';
            }
            best.reset();
        }
        switch (c.letter) {
            case 'M':
                ++subpath;
                start = cur = from = c.points[0];
                along = 0;
                break;
            case 'L':
                if (dashed) along += distance(cur, c.points[0]);
                from = cur;
                cur = c.points[0];
                break;
            case 'Q':
            case 'C': {
                if (dashed) along += curveLength(cur, c.points, c.count);
                const Point end = c.points[c.count - 1];
                from = c.points[c.count - 2];
                if (from.x == end.x && from.y == end.y) from = c.count == 3 ? c.points[0] : cur;
                cur = end;
                break;
            }
            default:  // Z: the next subpath starts where this one did, and so does its dash pattern
                cur = from = start;
                along = 0;
                break;
        }
        curText = c.endText;
        previous = c.letter;
        at = c.end;
    }
    if (out.empty()) return {};
    current.end = d.size();
    out.push_back(std::move(current));

    if (fill) {
        // The pieces' bounds, from every point of each (control points bound a curve), grown by
        // what a stroke reaches beyond.
        const double reach = stroke ? strokeReach() : 0;
        if (!std::isfinite(reach)) return {};
        std::vector<Rect> boxes;
        for (const PathPiece& piece : out) {
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (std::size_t at = piece.begin; at < piece.end;) {
                Command c;
                if (!readCommand(d, at, c)) return {};
                for (int k = 0; k < c.count; ++k) {
                    x0 = std::min(x0, c.points[k].x);
                    x1 = std::max(x1, c.points[k].x);
                    y0 = std::min(y0, c.points[k].y);
                    y1 = std::max(y1, c.points[k].y);
                }
                at = c.end;
            }
            boxes.push_back({x0 - reach, y0 - reach, x1 - x0 + 2 * reach, y1 - y0 + 2 * reach});
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                if (boxes[i].minX() <= boxes[j].maxX() && boxes[j].minX() <= boxes[i].maxX() &&
                    boxes[i].minY() <= boxes[j].maxY() && boxes[j].minY() <= boxes[i].maxY())
                    return {};
    }

    miterShows = corners.shows();
    // Each piece's data ends at its last number, its blanks left out.
    for (PathPiece& piece : out)
        while (piece.end > piece.begin && isBlank(d[piece.end - 1])) --piece.end;
    return out;
}

// A long curve's text is tens of megabytes: its elements are laid out in the buffer that holds
// it, each piece moved once towards the end, last first, instead of copied into a new buffer.
// That needs every piece to land no earlier than the end of the pieces before it stood; where one
// would not, the elements are written into a new buffer.
std::string SVGContext::layOutPieces(std::string data, std::size_t offset, const std::vector<PathPiece>& pieces,
                                     const std::vector<std::string>& heads, const std::vector<std::string>& tails) {
    std::size_t total = 0;
    bool inPlace = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && total < offset + pieces[i - 1].end) inPlace = false;
        total += heads[i].size() + (pieces[i].end - pieces[i].begin) + tails[i].size();
    }
    if (!inPlace) {
        std::string out;
        out.reserve(total);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            out += heads[i];
            out.append(data, offset + pieces[i].begin, pieces[i].end - pieces[i].begin);
            out += tails[i];
        }
        return out;
    }
    if (total > data.size()) data.resize(total);
    char* const text = data.data();
    std::size_t at = total;
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const std::size_t length = pieces[i].end - pieces[i].begin;
        at -= tails[i].size() + length;
        std::memmove(text + at, text + offset + pieces[i].begin, length);
        std::memcpy(text + at + length, tails[i].data(), tails[i].size());
        at -= heads[i].size();
        std::memcpy(text + at, heads[i].data(), heads[i].size());
    }
    data.resize(total);
    return data;
}

void SVGContext::strokePath() {
    std::optional<Rect> bounds;
    if (pathHasPoints_) bounds = Rect{pathMinX_, pathMinY_, pathMaxX_ - pathMinX_, pathMaxY_ - pathMinY_};
    pathHasPoints_ = false;
    emitPath(std::move(path_), false, true, bounds);
    path_.clear();
}

void SVGContext::drawPath(PathDrawingMode mode) {
    bool fill = mode != PathDrawingMode::stroke;
    bool stroke =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    std::optional<Rect> bounds;
    if (pathHasPoints_) bounds = Rect{pathMinX_, pathMinY_, pathMaxX_ - pathMinX_, pathMaxY_ - pathMinY_};
    pathHasPoints_ = false;
    emitPath(std::move(path_), fill, stroke, bounds);
    path_.clear();
}

void SVGContext::fill(const Rect& rect) {
    Rect bounds;
    std::string d = rectPath(rect, &bounds);
    emitPath(std::move(d), true, false, bounds);
}

void SVGContext::stroke(const Rect& rect) {
    Rect bounds;
    std::string d = rectPath(rect, &bounds);
    emitPath(std::move(d), false, true, bounds);
}

bool SVGContext::drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                           const Color& stroke, double lineWidth) {
    if (at.size() < markDefinitionsFrom()) return false;
    // A coordinate that is not finite is written 0 point by point, which a placement cannot copy.
    for (const Point& p : at)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // Under a clip of no area not one of them shows.
    if (clippedAway(std::nullopt)) return true;
    const bool filled = mode != PathDrawingMode::stroke;
    const bool stroked =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;

    // The definition: the outline through the transform without its translation, painted as the
    // loop paints each mark; each placement then adds its point's page position.
    const GState outer = state_;
    std::string pending = std::move(path_);
    path_.clear();
    const bool pendingHasPoints = pathHasPoints_;
    const double pending0x = pathMinX_, pending0y = pathMinY_, pending1x = pathMaxX_, pending1y = pathMaxY_;
    pathHasPoints_ = false;
    state_.fill = fill;
    state_.stroke = stroke;
    state_.lineWidth = lineWidth;
    state_.dash.clear();
    state_.dashPhase = 0;
    state_.ctm.tx = 0;
    state_.ctm.ty = 0;
    addPath(mark);
    auto restore = [&] {
        state_ = outer;
        path_ = std::move(pending);
        pathHasPoints_ = pendingHasPoints;
        pathMinX_ = pending0x, pathMinY_ = pending0y, pathMaxX_ = pending1x, pathMaxY_ = pending1y;
    };
    std::string_view outline = path_;
    while (!outline.empty() && isBlank(outline.front())) outline.remove_prefix(1);
    while (!outline.empty() && isBlank(outline.back())) outline.remove_suffix(1);
    // An empty outline draws nothing, as each path of the loop would.
    if (outline.empty()) {
        restore();
        return true;
    }
    Painting painting;
    painting.miterLimit = stroked && state_.join == LineJoin::miter && miterLimitShows(outline);
    // Past the placements a page may hold, the marks are written out as outlines.
    if (placedMarks_ + at.size() > limits_.placedMarks &&
        drawMarkOutlines(mark, at, filled, stroked, outer.ctm, painting)) {
        restore();
        return true;
    }
    const std::string id = "mark" + std::to_string(++markCount_);
    std::string definition = "<symbol";
    attribute(definition, "id", id);
    // A symbol clips to its viewport by default, and the mark lies around the origin.
    attribute(definition, "overflow", "visible");
    definition += "><path";
    attribute(definition, "d", outline);
    paintAttributes(definition, filled, stroked, painting);
    definition += "/></symbol>";
    defs_.push_back(std::move(definition));
    elements_ += 2;
    restore();

    // The placements, one line each, in one group that carries the clip.
    const auto count = static_cast<std::int64_t>(at.size());
    const std::string head = "<use xlink:href=\"#" + id + "\" x=\"";
    std::string uses;
    uses.reserve(at.size() * (head.size() + 28) + 64);
    if (state_.clipID) {
        uses += "<g";
        attribute(uses, "clip-path", clipReference(*state_.clipID));
        uses += ">\n";
        ++elements_;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        if ((i & 0x3FF) == 0x3FF) {
            TaskControl::check();
            TaskControl::report(i, count);
        }
        const Point q = state_.ctm.apply(at[static_cast<std::size_t>(i)]);
        if (i > 0) uses += '\n';
        uses += head;
        appendNumber(uses, q.x);
        uses += "\" y=\"";
        appendNumber(uses, q.y);
        uses += "\"/>";
    }
    if (state_.clipID) uses += "\n</g>";
    body_.push_back(std::move(uses));
    elements_ += at.size();
    placedMarks_ += at.size();
    TaskControl::report(count, count);
    return true;
}

// Each mark is its outline moved to its point: a move to the outline's first point (from where
// the mark before it in the element left off, the element's first from the origin), then the
// rest of the outline in relative commands, the same text for every mark (in thousandths of a
// unit, as every number is written, so that no rounding gathers along the outline or the moves). A path
// element takes the marks that fit in attributeBytes. One path paints its fills before its
// strokes and an overlap of its marks once, where placed marks paint each mark whole in turn:
// opaque marks of one colour show the same either way, and are written in their order. Marks
// with transparency go into a path element only beside marks they cannot overlap (their boxes,
// with what the stroke reaches, lie apart), so that each is composited as itself, as on every
// other output: in one colour the order of painting does not show, and they are sorted into
// sets of marks apart by the cells of a grid a mark's box across, each set the marks of a given
// rank in cells of one parity; marks of a fill and a stroke of other colours stay in their order,
// a new element begun where a mark could overlap one of the element. Marks the clip leaves
// wholly out are not written.
bool SVGContext::drawMarkOutlines(const Path& mark, std::span<const Point> at, bool filled, bool stroked,
                                  const AffineTransform& place, const Painting& painting) {
    const std::vector<Path::Element>& elements = mark.elements();
    if (elements.empty() || elements.front().kind != Path::Kind::moveTo) return false;
    auto thousandths = [](double v) { return std::llround(v * 1000); };
    struct Whole {
        std::int64_t x, y;
    };
    auto on = [&](Point p) {
        const Point q = state_.ctm.apply(p);
        return Whole{thousandths(q.x), thousandths(q.y)};
    };
    const Whole first = on(elements.front().points[0]);
    std::int64_t x0 = first.x, y0 = first.y, x1 = first.x, y1 = first.y;
    Whole cur = first, start = first;
    std::string rest;
    auto put = [&](Whole p, bool blank) {
        if (blank)
            appendSeparated(rest, p.x - cur.x);
        else
            appendThousandths(rest, p.x - cur.x);
        appendSeparated(rest, p.y - cur.y);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    };
    for (std::size_t k = 1; k < elements.size(); ++k) {
        const Path::Element& e = elements[k];
        switch (e.kind) {
            case Path::Kind::moveTo: {
                const Whole p = on(e.points[0]);
                rest += 'm';
                put(p, false);
                cur = start = p;
                break;
            }
            case Path::Kind::lineTo: {
                const Whole p = on(e.points[0]);
                rest += 'l';
                put(p, false);
                cur = p;
                break;
            }
            case Path::Kind::quadCurveTo: {
                const Whole c1 = on(e.points[0]), p = on(e.points[1]);
                rest += 'q';
                put(c1, false);
                put(p, true);
                cur = p;
                break;
            }
            case Path::Kind::curveTo: {
                const Whole c1 = on(e.points[0]), c2 = on(e.points[1]), p = on(e.points[2]);
                rest += 'c';
                put(c1, false);
                put(c2, true);
                put(p, true);
                cur = p;
                break;
            }
            case Path::Kind::closeSubpath:
                rest += 'z';
                cur = start;
                break;
        }
    }
    // An ellipse upright on the page (a circle mark: Path::circle's four quarter curves) goes as
    // two half arcs: under half the bytes of its curves, which stand within 0.03% of its radius
    // of the arcs, far under a printer's dot.
    if (const std::optional<Ellipse> e = uprightEllipse(mark); e && state_.ctm.b == 0 && state_.ctm.c == 0) {
        const Whole right = on({e->cx + e->rx, e->cy}), left = on({e->cx - e->rx, e->cy}),
                    below = on({e->cx, e->cy + e->ry}), centre = on({e->cx, e->cy});
        // Radii no longer than half the width: a reader widens them to it exactly (a longer one
        // would bend each half past its ends).
        const std::int64_t rx = std::abs(left.x - right.x) / 2, ry = std::abs(below.y - centre.y);
        if (rx > 0 && ry > 0) {
            const char sweep = (right.x - centre.x) * (below.y - centre.y) > 0 ? '1' : '0';
            rest.clear();
            auto half = [&](Whole from, Whole to) {
                rest += 'a';
                appendThousandths(rest, rx);
                rest += ' ';
                appendThousandths(rest, ry);
                rest += " 0 1 ";
                rest += sweep;
                appendSeparated(rest, to.x - from.x);
                appendSeparated(rest, to.y - from.y);
            };
            half(right, left);
            half(left, right);
            rest += 'z';
            cur = first;
        }
    }
    // Where a mark leaves the current point, from its first point: the next mark's move is
    // written from there.
    const std::int64_t endX = cur.x - first.x, endY = cur.y - first.y;
    const double reach = stroked ? strokeReach() : 0;
    if (!std::isfinite(reach)) return false;
    const double r = reach * 1000;

    // The placements the clip leaves something of, in their order.
    const std::optional<Rect> clip = state_.clipRect;
    const auto count = static_cast<std::int64_t>(at.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> placed;
    placed.reserve(at.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if ((i & 0x3FF) == 0x3FF) TaskControl::check();
        const Point q = place.apply(at[static_cast<std::size_t>(i)]);
        const std::int64_t cx = thousandths(q.x), cy = thousandths(q.y);
        if (clip) {
            const double left = static_cast<double>(cx + x0) - r, right = static_cast<double>(cx + x1) + r;
            const double top = static_cast<double>(cy + y0) - r, bottom = static_cast<double>(cy + y1) + r;
            if (!(left < clip->maxX() * 1000 && right > clip->minX() * 1000 && top < clip->maxY() * 1000 &&
                  bottom > clip->minY() * 1000))
                continue;
        }
        placed.emplace_back(cx, cy);
    }
    // Per placement, where a new path element must begin before it (none: only where the one
    // before is full).
    const bool translucent = (filled && state_.fill.a < 1) || (stroked && state_.stroke.a < 1);
    std::vector<char> startsElement;
    if (translucent && placed.size() > 1) {
        // Cells as large as a mark's box and its stroke: marks two cells apart cannot overlap.
        const auto across = static_cast<std::int64_t>(std::ceil(static_cast<double>(x1 - x0) + 2 * r)) + 1;
        const auto down = static_cast<std::int64_t>(std::ceil(static_cast<double>(y1 - y0) + 2 * r)) + 1;
        auto cellOf = [&](std::int64_t v, std::int64_t size) {
            const std::int64_t c = v / size;
            return v % size < 0 ? c - 1 : c;
        };
        auto key = [](std::int64_t column, std::int64_t row) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32 |
                   static_cast<std::uint32_t>(row);
        };
        startsElement.assign(placed.size(), 0);
        const bool oneColour = !(filled && stroked) || color(state_.fill) == color(state_.stroke);
        if (oneColour) {
            // Set 4 k + parity: the marks of rank k in cells of one parity, sets in turn.
            std::unordered_map<std::uint64_t, std::uint32_t> rank;
            std::vector<std::uint64_t> set(placed.size());
            std::uint64_t sets = 0;
            for (std::size_t i = 0; i < placed.size(); ++i) {
                const std::int64_t column = cellOf(placed[i].first, across), row = cellOf(placed[i].second, down);
                const std::uint64_t k = rank[key(column, row)]++;
                set[i] = 4 * k + 2 * static_cast<std::uint64_t>(column & 1) + static_cast<std::uint64_t>(row & 1);
                sets = std::max(sets, set[i] + 1);
            }
            std::vector<std::size_t> start(sets + 1, 0);
            for (std::uint64_t k : set) ++start[k + 1];
            for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
            std::vector<std::pair<std::int64_t, std::int64_t>> sorted(placed.size());
            for (std::size_t k = 0; k < sets; ++k)
                if (start[k] < start[k + 1]) startsElement[start[k]] = 1;
            for (std::size_t i = 0; i < placed.size(); ++i) sorted[start[set[i]]++] = placed[i];
            placed.swap(sorted);
            // Within a set, whose order does not show, row by row: each move is a short step.
            for (std::size_t from = 0; from < placed.size();) {
                std::size_t to = from + 1;
                while (to < placed.size() && !startsElement[to]) ++to;
                std::sort(placed.begin() + static_cast<std::ptrdiff_t>(from),
                          placed.begin() + static_cast<std::ptrdiff_t>(to), [](const auto& a, const auto& b) {
                              return a.second != b.second ? a.second < b.second : a.first < b.first;
                          });
                from = to;
            }
        } else {
            std::unordered_set<std::uint64_t> taken;
            for (std::size_t i = 0; i < placed.size(); ++i) {
                const std::int64_t column = cellOf(placed[i].first, across), row = cellOf(placed[i].second, down);
                bool near = false;
                for (std::int64_t dc = -1; dc <= 1 && !near; ++dc)
                    for (std::int64_t dr = -1; dr <= 1 && !near; ++dr) near = taken.count(key(column + dc, row + dr)) > 0;
                if (near) {
                    startsElement[i] = 1;
                    taken.clear();
                }
                taken.insert(key(column, row));
            }
        }
    }

    std::string group;
    if (state_.clipID) {
        group += "<g";
        attribute(group, "clip-path", clipReference(*state_.clipID));
        group += ">\n";
        ++elements_;
    }
    std::string data, markText;
    bool any = false;
    // Where the element's last mark left the current point; none at the start of an element,
    // whose first move is absolute (a relative one there would be taken as absolute).
    std::optional<Whole> leftAt;
    auto flush = [&] {
        leftAt.reset();
        if (data.empty()) return;
        if (any) group += '\n';
        group += "<path d=\"";
        group += data;
        group += '"';
        paintAttributes(group, filled, stroked, painting);
        group += "/>";
        ++elements_;
        any = true;
        data.clear();
    };
    const std::size_t limit = std::max<std::size_t>(limits_.attributeBytes, 64);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if ((i & 0x3FF) == 0x3FF) {
            TaskControl::check();
            TaskControl::report(static_cast<std::int64_t>(i), count);
        }
        if (!startsElement.empty() && startsElement[i]) flush();
        const auto [cx, cy] = placed[i];
        const Whole start{cx + first.x, cy + first.y};
        // Each mark moves from where the one before left off (a few digits, not a page position).
        auto write = [&] {
            markText.clear();
            markText += leftAt ? 'm' : 'M';
            appendThousandths(markText, leftAt ? start.x - leftAt->x : start.x);
            appendSeparated(markText, leftAt ? start.y - leftAt->y : start.y);
            markText += rest;
        };
        write();
        if (!data.empty() && data.size() + markText.size() > limit) {
            flush();
            write();
        }
        data += markText;
        leftAt = Whole{start.x + endX, start.y + endY};
    }
    flush();
    if (state_.clipID) group += any ? "\n</g>" : "</g>";
    if (any)
        body_.push_back(std::move(group));
    else if (state_.clipID)
        --elements_;
    TaskControl::report(count, count);
    return true;
}

void SVGContext::drawImage(const RGBAImage& image, const Rect& rect, bool smooth) {
    Rect r = state_.ctm.apply(rect);
    if (clippedAway(r)) return;
    std::vector<std::uint8_t> png = PNGEncoder::encode(image);
    if (png.empty()) return;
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
    attribute(element, "preserveAspectRatio", "none");
    if (!smooth) attribute(element, "style", "image-rendering:pixelated");
    attribute(element, "xlink:href", "data:image/png;base64," + base64(png));
    element += "/>";
    if (state_.clipID) element += "</g>";
    body_.push_back(std::move(element));
    elements_ += state_.clipID ? 2 : 1;
}

void SVGContext::drawText(const StyledText& text, Point at) {
    if (text.empty() || belowLeastSize(text) || clippedAway(std::nullopt)) return;
    // One text element holds one line: a reader sets a line break inside it as a blank, and the
    // text runs on past its place.
    if (text.hasLineBreak()) {
        double y = at.y;
        for (const StyledText& line : text.lines()) {
            drawText(line, {at.x, y});
            y += text_->size(line).height;
        }
        return;
    }
    std::string element;
    if (const std::size_t written =
            appendText(element, text, AffineTransform::translation(at.x, at.y).concatenating(state_.ctm))) {
        body_.push_back(std::move(element));
        elements_ += written;
    }
}

void SVGContext::drawPlacedTexts(std::span<const PlacedText> texts) {
    // The elements as a state saved, translated to the anchor and restored for each would write
    // them, one after the other in one part of the body: a radar chart's 10^5 row numbers cost
    // more in states, small strings and the memory they take than in their bytes.
    std::size_t part = body_.size();
    for (const PlacedText& t : texts) {
        if (t.text.empty() || belowLeastSize(t.text)) continue;
        const AffineTransform anchored = AffineTransform::translation(t.anchor.x, t.anchor.y).concatenating(state_.ctm);
        const Point at{t.offset.x * t.size.width, t.offset.y * t.size.height};
        if (t.text.hasLineBreak() || clippedAway(std::nullopt)) {
            GState saved = state_;
            state_.ctm = anchored;
            drawText(t.text, at);
            state_ = std::move(saved);
            part = body_.size();
            continue;
        }
        if (part == body_.size()) {
            body_.emplace_back();
        } else {
            body_[part] += '\n';
        }
        const std::size_t before = body_[part].size();
        const std::size_t written =
            appendText(body_[part], t.text, AffineTransform::translation(at.x, at.y).concatenating(anchored));
        elements_ += written;
        // Room for the rest at about the first one's length, which the part would otherwise grow
        // to by copying itself over and again.
        if (before == 0 && written > 0)
            body_[part].reserve((body_[part].size() + 8) * static_cast<std::size_t>(texts.data() + texts.size() - &t));
        if (written > 0) continue;
        // Nothing written: the separator goes again, and a part left empty with it.
        body_[part].resize(before > 0 ? before - 1 : 0);
        if (body_[part].empty()) body_.pop_back();
    }
}

std::size_t SVGContext::appendText(std::string& element, const StyledText& text, const AffineTransform& m) {
    // The last run's width places nothing: left unmeasured, a page of very many names (a radar
    // chart's 10^5 row numbers) sets none of them through Pango only to write it.
    TextService::Line line = text_->layout(text, false);
    // A run set smaller than three decimals write is left out rather than written with a font size
    // of 0, which readers draw with complaints or not at all.
    std::erase_if(line.runs, [](const TextService::Line::Run& run) { return num(run.font.size) == "0"; });
    if (line.runs.empty()) return 0;

    if (state_.clipID) {
        element += "<g";
        attribute(element, "clip-path", clipReference(*state_.clipID));
        element += '>';
    }
    element += "<g transform=\"matrix(";
    for (double v : {m.a, m.b, m.c, m.d, m.tx}) {
        appendNumber(element, v);
        element += ' ';
    }
    appendNumber(element, m.ty);
    element += ")\">";
    for (const TextService::Line::Run& run : line.runs) {
        element += "<text x=\"";
        appendNumber(element, run.x);
        element += "\" y=\"";
        appendNumber(element, line.ascent - run.offset);
        element += "\" xml:space=\"preserve\" style=\"";
        if (!(textStyle_.first == run.font) || textStyle_.second.empty()) {
            std::string style = "font-family:" + family(run.font) + ";font-size:" + num(run.font.size) + "px";
            if (run.font.bold) style += ";font-weight:bold";
            if (run.font.italic) style += ";font-style:italic";
            textStyle_ = {run.font, escape(style)};
        }
        element += textStyle_.second;
        element += "\" fill=\"";
        element += color(run.run->color.value_or(Color::black()));
        element += "\">";
        element += escape(run.run->text);
        element += "</text>";
    }
    element += "</g>";
    if (state_.clipID) element += "</g>";
    return line.runs.size() + (state_.clipID ? 2 : 1);
}

std::string SVGContext::head(const std::optional<std::string>& metadata) const {
    std::string out;
    out += "<?xml";
    attribute(out, "version", "1.0");
    attribute(out, "encoding", "UTF-8");
    out += "?>\n";
    if (metadata) {
        out += "<!-- Created with ";
        out += commentSafe(escape(*metadata));
        out += " -->\n";
    }
    out += "<svg";
    attribute(out, "xmlns", "http://www.w3.org/2000/svg");
    attribute(out, "xmlns:xlink", "http://www.w3.org/1999/xlink");
    attribute(out, "version", "1.1");
    attribute(out, "width", num(size_.width) + "pt");
    attribute(out, "height", num(size_.height) + "pt");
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

template <typename Buffer>
void SVGContext::assemble(Buffer& out, const std::optional<std::string>& metadata) const {
    const std::string start = head(metadata);
    constexpr std::string_view end = "\n</svg>\n";
    std::size_t total = start.size() + end.size() + (body_.empty() ? 0 : body_.size() - 1);
    for (const std::string& b : body_) total += b.size();
    // Sized once and copied into: a dense page has millions of parts, and appending each in turn
    // costs more than the bytes themselves.
    out.resize(total);
    auto* at = reinterpret_cast<char*>(out.data());
    auto put = [&at](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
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
