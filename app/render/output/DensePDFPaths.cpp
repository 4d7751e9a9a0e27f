// Dense paths of a PDF page: kept as cairo holds them (device space), stood in for by a six-point
// path, and written into the content in place of the stand-in. The stand-in's first three points
// give the affine map from device space to the space cairo wrote it in (device space itself, or a
// stroke's user space under a "cm" of its own); the next two confirm it, the last tells which
// path it stands for.
#include "app/render/output/DensePDFPaths.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/render/output/PDFStreams.hpp"

namespace lumetrax {

namespace {

constexpr std::array<Point, 5> fixedOffsets{Point{0, 0}, Point{37, 0}, Point{0, 29}, Point{23, 17}, Point{11, 41}};

// A token of a content stream: where it lies, and whether it is a number.
struct Token {
    std::size_t begin = 0, end = 0;
    bool number = false;
};

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// The tokens of a content stream, one at a time: strings, comments and names are skipped over as
// wholes, so that nothing inside them reads as an operator.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    // The next token from `at`; false at the end or where the content cannot be read through (an
    // inline image).
    bool next(std::size_t& at, Token& token) const {
        const std::size_t n = text_.size();
        while (at < n) {
            const char c = text_[at];
            if (isSpace(c)) {
                ++at;
            } else if (c == '%') {
                while (at < n && text_[at] != '\n' && text_[at] != '\r') ++at;
            } else {
                break;
            }
        }
        if (at >= n) return false;
        token.begin = at;
        token.number = false;
        const char c = text_[at];
        if (c == '(') {
            int depth = 0;
            for (; at < n; ++at) {
                if (text_[at] == '\\') {
                    ++at;
                } else if (text_[at] == '(') {
                    ++depth;
                } else if (text_[at] == ')' && --depth == 0) {
                    ++at;
                    break;
                }
            }
        } else if (c == '<' && at + 1 < n && text_[at + 1] == '<') {
            at += 2;
        } else if (c == '>' && at + 1 < n && text_[at + 1] == '>') {
            at += 2;
        } else if (c == '<') {
            while (at < n && text_[at] != '>') ++at;
            ++at;
        } else if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++at;
        } else {
            if (c == '/') ++at;
            while (at < n && !isSpace(text_[at]) && !isDelimiter(text_[at])) ++at;
            if (at == token.begin) ++at;  // a stray delimiter
            token.number = c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9');
        }
        token.end = std::min(at, n);
        if (token.end - token.begin == 2 && text_.substr(token.begin, 2) == "BI") return false;
        return true;
    }

    std::string_view text(const Token& t) const { return text_.substr(t.begin, t.end - t.begin); }
    bool number(const Token& t, double& value) const {
        if (!t.number) return false;
        const char* first = text_.data() + t.begin;
        if (*first == '+') ++first;
        const auto [end, error] = std::from_chars(first, text_.data() + t.end, value);
        return error == std::errc() && end == text_.data() + t.end;
    }

private:
    std::string_view text_;
};

bool isPainting(std::string_view op) {
    return op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" ||
           op == "b*" || op == "n";
}

// Numbers with a fixed count of decimals, trailing zeros dropped, as integers: far quicker than
// the C library's formatting.
class NumberWriter {
public:
    explicit NumberWriter(int decimals) : decimals_(decimals) {
        for (int k = 0; k < decimals; ++k) scale_ *= 10;
    }
    void write(double value, std::string& out) const {
        value = std::clamp(value, -1e9, 1e9);
        const long long q = std::llround(value * static_cast<double>(scale_));
        if (q < 0) out.push_back('-');
        const unsigned long long a = static_cast<unsigned long long>(q < 0 ? -q : q);
        const unsigned long long whole = a / scale_;
        unsigned long long part = a % scale_;
        char digits[24];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, whole);
        (void)error;
        out.append(digits, end);
        if (part == 0) return;
        int shown = decimals_;
        while (part % 10 == 0) part /= 10, --shown;
        out.push_back('.');
        char fraction[24];
        for (int k = shown - 1; k >= 0; --k) fraction[k] = static_cast<char>('0' + part % 10), part /= 10;
        out.append(fraction, static_cast<std::size_t>(shown));
    }

private:
    int decimals_;
    unsigned long long scale_ = 1;
};

}  // namespace

Point DensePDFPaths::standInOffset(int k, std::size_t number) {
    if (k < 5) return fixedOffsets[static_cast<std::size_t>(k)];
    return {43.0 + static_cast<double>(number % 64), 7.0 + static_cast<double>(number / 64 % 64)};
}

namespace {

// Whether `cr` draws straight onto a PDF page, outside any group.
bool onPDFPage(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_target(cr);
    return cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF && cairo_get_group_target(cr) == target &&
           cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool DensePDFPaths::placeStandIn(cairo_t* cr, Dense& dense, double reach) {
    // Where the stand-in goes: the middle of the clip, so that cairo writes it.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (!(x2 > x1) || !(y2 > y1)) return false;
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    cairo_user_to_device(cr, &cx, &cy);
    if (!std::isfinite(cx) || !std::isfinite(cy) || std::abs(cx) > 1e6 || std::abs(cy) > 1e6) return false;
    dense.base = {std::round(cx), std::round(cy)};
    // The stand-in reaches the corners of all the path may paint, with room for its joins, so that
    // cairo clips and leaves out for it what it would for the path.
    double left = cx, top = cy, right = cx, bottom = cy;
    for (const Point& p : dense.points)
        left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    left -= reach, top -= reach, right += reach, bottom += reach;
    const std::size_t number = paths_.size();
    cairo_new_path(cr);
    for (int k = 0; k < standInPoints + 4; ++k) {
        const Point o = standInOffset(k, number);
        double x = dense.base.x + o.x, y = dense.base.y + o.y;
        if (k >= standInPoints) x = k == 6 || k == 9 ? left : right, y = k < 8 ? top : bottom;
        cairo_device_to_user(cr, &x, &y);
        if (k == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    return true;
}

bool DensePDFPaths::standIn(cairo_t* cr, bool anyLength) {
    if (paths_.size() >= mostPaths || !onPDFPage(cr)) return false;
    // The path in device space.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_identity_matrix(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_set_matrix(cr, &ctm);
    if (path->status != CAIRO_STATUS_SUCCESS) {
        cairo_path_destroy(path);
        return false;
    }
    Dense dense;
    std::size_t points = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
        points += static_cast<std::size_t>(std::max(path->data[i].header.length - 1, 0));
    if (points < (anyLength ? std::size_t{2} : fewestPoints)) {
        cairo_path_destroy(path);
        return false;
    }
    dense.points.reserve(points);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        dense.kinds.push_back(static_cast<std::uint8_t>(d->header.type));
        for (int k = 1; k < d->header.length; ++k) dense.points.push_back({d[k].point.x, d[k].point.y});
    }
    cairo_path_destroy(path);
    double wx = cairo_get_line_width(cr), wy = 0;
    cairo_user_to_device_distance(cr, &wx, &wy);
    double vx = 0, vy = cairo_get_line_width(cr);
    cairo_user_to_device_distance(cr, &vx, &vy);
    const double reach = std::max(std::hypot(wx, wy), std::hypot(vx, vy)) * std::max(cairo_get_miter_limit(cr), 2.0) + 1;
    // Keeps the path where the stand-in cannot be placed: cairo paints it, and leaves out what
    // the (empty) clip hides.
    if (!placeStandIn(cr, dense, reach)) return false;
    paths_.push_back(std::move(dense));
    return true;
}

bool DensePDFPaths::standIn(cairo_t* cr, Run&& run) {
    if (paths_.size() >= mostPaths || (run.paintings.size() < fewestPaintings && run.points.size() < fewestPoints) ||
        !onPDFPage(cr))
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (ctm.xx != 1 || ctm.yy != 1 || ctm.xy != 0 || ctm.yx != 0) return false;
    std::vector<double> alphas;
    double widest = 0;
    for (const Painting& p : run.paintings) {
        // A painting of no alpha paints nothing, and is not written.
        if (p.a > 0 && std::find(alphas.begin(), alphas.end(), p.a) == alphas.end()) alphas.push_back(p.a);
        if (p.mode == Painting::stroke) widest = std::max(widest, p.width);
    }
    if (alphas.empty() || alphas.size() > 16) return false;
    Dense dense;
    dense.kinds = std::move(run.kinds);
    dense.points = std::move(run.points);
    dense.paintings = std::move(run.paintings);
    if (!placeStandIn(cr, dense, widest * std::max(cairo_get_miter_limit(cr), 2.0) + 1)) {
        run.kinds = std::move(dense.kinds), run.points = std::move(dense.points), run.paintings = std::move(dense.paintings);
        cairo_new_path(cr);
        return false;
    }
    paths_.push_back(std::move(dense));
    // The stand-in stroked once per alpha: cairo then holds a graphics state of each.
    for (double a : alphas) {
        cairo_set_source_rgba(cr, 0, 0, 0, std::clamp(a, 0.0, 1.0));
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
    return true;
}

std::optional<std::string> DensePDFPaths::replaced(std::string_view content, std::vector<bool>& found,
                                                   const std::vector<std::pair<double, std::string>>& alphaNames) const {
    const Tokens tokens(content);
    std::string out;
    std::vector<std::size_t> replacedHere;
    std::size_t copied = 0;
    // The last two tokens before the one read, kept for the coordinates of a move.
    Token before[2];
    std::size_t at = 0;
    Token t;
    while (tokens.next(at, t)) {
        const bool move = t.end - t.begin == 1 && content[t.begin] == 'm' && before[0].number && before[1].number;
        if (!move) {
            before[0] = before[1], before[1] = t;
            continue;
        }
        // A move and five lines, then a painting: a stand-in when its points fit.
        std::array<Point, standInPoints> e;
        bool fits = tokens.number(before[0], e[0].x) && tokens.number(before[1], e[0].y);
        std::size_t ahead = at, end = at;
        for (int k = 1; fits && k < standInPoints; ++k) {
            Token x, y, op;
            fits = tokens.next(ahead, x) && tokens.next(ahead, y) && tokens.next(ahead, op) &&
                   tokens.number(x, e[static_cast<std::size_t>(k)].x) &&
                   tokens.number(y, e[static_cast<std::size_t>(k)].y) && tokens.text(op) == "l";
            end = ahead;
        }
        // Then the corners of what the path may paint, which the path replaces too.
        for (int k = 0; fits && k < 4; ++k) {
            Token x, y, op;
            double ignored = 0;
            fits = tokens.next(ahead, x) && tokens.next(ahead, y) && tokens.next(ahead, op) && tokens.number(x, ignored) &&
                   tokens.number(y, ignored) && tokens.text(op) == "l";
            end = ahead;
        }
        Token paint;
        std::size_t afterPaint = ahead;
        fits = fits && tokens.next(afterPaint, paint) && isPainting(tokens.text(paint));
        std::size_t number = 0;
        double m[6] = {};  // device to written: x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5
        if (fits) {
            m[0] = (e[1].x - e[0].x) / 37, m[1] = (e[1].y - e[0].y) / 37;
            m[2] = (e[2].x - e[0].x) / 29, m[3] = (e[2].y - e[0].y) / 29;
            const double det = m[0] * m[3] - m[1] * m[2];
            fits = std::isfinite(det) && std::abs(det) > 1e-12;
            // Written space back to device offsets from the stand-in's first point.
            auto offset = [&](Point p) {
                const double dx = p.x - e[0].x, dy = p.y - e[0].y;
                return Point{(m[3] * dx - m[2] * dy) / det, (-m[1] * dx + m[0] * dy) / det};
            };
            for (int k = 3; fits && k < 5; ++k) {
                const Point o = offset(e[static_cast<std::size_t>(k)]), want = fixedOffsets[static_cast<std::size_t>(k)];
                fits = std::abs(o.x - want.x) < 0.01 && std::abs(o.y - want.y) < 0.01;
            }
            if (fits) {
                const Point last = offset(e[5]);
                const double a = std::round(last.x - 43), b = std::round(last.y - 7);
                fits = std::abs(last.x - 43 - a) < 0.01 && std::abs(last.y - 7 - b) < 0.01 && a >= 0 && a < 64 &&
                       b >= 0 && b < 64;
                number = static_cast<std::size_t>(b * 64 + a);
                fits = fits && number < paths_.size();
            }
            if (fits) {
                const Point base = paths_[number].base;
                m[4] = e[0].x - m[0] * base.x - m[2] * base.y;
                m[5] = e[0].y - m[1] * base.x - m[3] * base.y;
            }
        }
        if (!fits) {
            before[0] = before[1], before[1] = t;
            continue;
        }
        // Decimals enough for a thousandth of a device unit: a written unit is at most the
        // inverse's largest row sum of device units.
        const double det = m[0] * m[3] - m[1] * m[2];
        const double inverse = std::max(std::abs(m[3]) + std::abs(m[2]), std::abs(m[1]) + std::abs(m[0])) / std::abs(det);
        const int decimals = static_cast<int>(std::clamp(std::ceil(std::log10(inverse * 1000)), 0.0, 8.0));
        const NumberWriter writer(decimals);
        const Dense& dense = paths_[number];
        if (out.empty()) out.reserve(content.size() + dense.points.size() * 16);
        out.append(content.substr(copied, before[0].begin - copied));
        std::size_t ops = 0;
        auto point = [&](Point d) {
            writer.write(m[0] * d.x + m[2] * d.y + m[4], out);
            out.push_back(' ');
            writer.write(m[1] * d.x + m[3] * d.y + m[5], out);
            out.push_back(' ');
        };
        // Elements [first, first + count) of the path, their points from `p` on.
        auto elements = [&](std::size_t first, std::size_t count, std::size_t p) {
            for (std::size_t e = first; e < first + count; ++e) {
                switch (static_cast<cairo_path_data_type_t>(dense.kinds[e])) {
                    case CAIRO_PATH_MOVE_TO:
                        point(dense.points[p++]);
                        out.push_back('m');
                        break;
                    case CAIRO_PATH_LINE_TO:
                        point(dense.points[p++]);
                        out.push_back('l');
                        break;
                    case CAIRO_PATH_CURVE_TO:
                        point(dense.points[p]), point(dense.points[p + 1]), point(dense.points[p + 2]);
                        p += 3;
                        out.push_back('c');
                        break;
                    case CAIRO_PATH_CLOSE_PATH:
                        out.push_back('h');
                        break;
                }
                out.push_back(++ops % 8 == 0 ? '\n' : ' ');
            }
        };
        if (dense.paintings.empty()) {
            // One long path: cairo's painting of the stand-in paints it.
            elements(0, dense.kinds.size(), 0);
            copied = end;
            at = end;
        } else {
            // A run: written whole in place of its first stand-in, in a state of its own, and its
            // other stand-ins (one per alpha) taken out with their paintings; the state cairo set
            // for them stays, as cairo counts on it.
            if (std::find(replacedHere.begin(), replacedHere.end(), number) == replacedHere.end()) {
                std::vector<std::uint32_t> pointAt(dense.kinds.size() + 1, 0);
                for (std::size_t e = 0; e < dense.kinds.size(); ++e) {
                    const auto kind = static_cast<cairo_path_data_type_t>(dense.kinds[e]);
                    pointAt[e + 1] = pointAt[e] + (kind == CAIRO_PATH_CURVE_TO ? 3 : kind == CAIRO_PATH_CLOSE_PATH ? 0 : 1);
                }
                const NumberWriter fine(6);
                const double unknown = std::numeric_limits<double>::quiet_NaN();
                std::array<double, 3> fillRGB{unknown, unknown, unknown}, strokeRGB = fillRGB;
                double alpha = unknown, width = unknown;
                auto colour = [&](const Painting& q, std::array<double, 3>& now, const char* op) {
                    if (now == std::array<double, 3>{q.r, q.g, q.b}) return;
                    now = {q.r, q.g, q.b};
                    for (double c : now) fine.write(std::clamp(c, 0.0, 1.0), out), out.push_back(' ');
                    out += op;
                    out.push_back('\n');
                };
                out += "q\n";
                for (const Painting& q : dense.paintings) {
                    if (!(q.a > 0) || q.first + q.count > dense.kinds.size()) continue;
                    if (q.mode == Painting::stroke) {
                        colour(q, strokeRGB, "RG");
                        if (q.width != width) fine.write(width = q.width, out), out += " w\n";
                    } else {
                        colour(q, fillRGB, "rg");
                    }
                    if (q.a != alpha) {
                        auto named = std::find_if(alphaNames.begin(), alphaNames.end(),
                                                  [&](const auto& n) { return std::abs(n.first - q.a) < 5e-7; });
                        if (named == alphaNames.end()) return std::nullopt;
                        out += "/" + named->second + " gs\n";
                        alpha = q.a;
                    }
                    elements(q.first, q.count, pointAt[q.first]);
                    out += q.mode == Painting::fill ? "f\n" : q.mode == Painting::evenOddFill ? "f*\n" : "S\n";
                }
                out += "Q\n";
            }
            copied = afterPaint;
            at = afterPaint;
        }
        replacedHere.push_back(number);
        before[0] = before[1] = Token{};
    }
    // Content not read through to its end (an inline image) is left as it is, and its stand-ins
    // are not counted as found.
    if (at < content.size() || replacedHere.empty()) return std::nullopt;
    for (std::size_t number : replacedHere) found[number] = true;
    out.append(content.substr(copied));
    return out;
}

std::optional<std::vector<std::uint8_t>> DensePDFPaths::written(const std::vector<std::uint8_t>& pdf) const {
    std::vector<bool> found(paths_.size(), false);
    // The graphics states cairo wrote for alphas: "/a0 << /CA 1 /ca 1 >>".
    std::vector<std::pair<double, std::string>> alphaNames;
    const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    for (std::size_t at = text.find("<< /CA "); at != std::string_view::npos; at = text.find("<< /CA ", at + 1)) {
        std::size_t nameEnd = at;
        while (nameEnd > 0 && isSpace(text[nameEnd - 1])) --nameEnd;
        std::size_t nameBegin = nameEnd;
        while (nameBegin > 0 && text[nameBegin - 1] != '/' && !isSpace(text[nameBegin - 1])) --nameBegin;
        if (nameBegin == 0 || text[nameBegin - 1] != '/' || nameBegin == nameEnd) continue;
        double value = 0;
        const char* from = text.data() + at + 7;
        const auto [end, error] = std::from_chars(from, text.data() + text.size(), value);
        if (error != std::errc() || end == from) continue;
        alphaNames.push_back({value, std::string(text.substr(nameBegin, nameEnd - nameBegin))});
    }
    auto edit = [&](std::string_view content) { return replaced(content, found, alphaNames); };
    std::optional<std::vector<std::uint8_t>> out = PDFStreams::rewrite(pdf, edit);
    if (!out) return std::nullopt;
    if (std::find(found.begin(), found.end(), false) != found.end()) return std::nullopt;
    return out;
}

}  // namespace lumetrax
