// What a PDF written by cairo holds, read back for tests: its stream objects with their
// dictionaries and their contents inflated, the form XObjects among them, the placements of
// XObjects in a content stream (the matrix set just before each Do), and the glyphs a content
// stream shows with where each lands on the page.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/import/ZipArchive.hpp"

namespace lumetrax::testing {

struct PDFStream {
    int object = 0;
    std::string dictionary;
    std::string content;  // inflated when the stream is FlateDecode
};

struct PDFPlacement {
    double matrix[6] = {};
    std::string name;  // of the XObject, without the slash
};

// A zlib stream (as FlateDecode holds) inflated; none when it is broken.
inline std::optional<std::string> inflateZlib(std::string_view data) {
    if (data.size() < 6) return std::nullopt;
    // The two bytes of the zlib header, then raw DEFLATE; the checksum at the end is not read.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(data.data()) + 2;
    const std::span<const std::uint8_t> source(raw, data.size() - 2);
    for (std::size_t room = 64 * data.size() + 4096; room < (std::size_t{1} << 31); room *= 4) {
        std::string out(room, '\0');
        const std::size_t n = ZipArchive::inflate(source, {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
        if (n > 0 && n < room) {
            out.resize(n);
            return out;
        }
    }
    return std::nullopt;
}

// Every "N 0 obj << … >> stream … endstream" of the file, in the file's order. Scanned by hand:
// the standard library's regular expressions recurse per character and overflow on long streams.
inline std::vector<PDFStream> pdfStreams(const std::string& pdf) {
    std::vector<PDFStream> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t head = pdf.find("stream", from);
        if (head == std::string::npos) break;
        from = head + 6;
        // "endstream" ends a stream; the keyword that opens one stands after the dictionary.
        if (head >= 3 && pdf.compare(head - 3, 3, "end") == 0) continue;
        std::size_t start = head + 6;
        if (start < pdf.size() && pdf[start] == '\r') ++start;
        if (start >= pdf.size() || pdf[start] != '\n') continue;
        ++start;
        const std::size_t object = pdf.rfind(" 0 obj", head);
        const std::size_t end = pdf.find("endstream", start);
        if (object == std::string::npos || end == std::string::npos) break;
        std::size_t digits = object;
        while (digits > 0 && pdf[digits - 1] >= '0' && pdf[digits - 1] <= '9') --digits;
        PDFStream s;
        s.object = std::stoi(pdf.substr(digits, object - digits));
        s.dictionary = pdf.substr(object + 6, head - object - 6);
        const std::string_view data(pdf.data() + start, end - start);
        if (s.dictionary.find("/FlateDecode") != std::string::npos)
            s.content = inflateZlib(data).value_or(std::string());
        else
            s.content = std::string(data);
        out.push_back(std::move(s));
        from = end + 9;
    }
    return out;
}

inline std::vector<PDFStream> formXObjects(const std::vector<PDFStream>& streams) {
    std::vector<PDFStream> forms;
    for (const PDFStream& s : streams)
        if (s.dictionary.find("/Subtype /Form") != std::string::npos) forms.push_back(s);
    return forms;
}

// Each "a b c d e f cm [/GS gs] /Name Do" of a content stream, in order.
inline std::vector<PDFPlacement> placements(const std::string& content) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < content.size()) {
        while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) ++i;
        std::size_t j = i;
        while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j]))) ++j;
        if (j > i) tokens.emplace_back(content, i, j - i);
        i = j;
    }
    std::vector<PDFPlacement> out;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k] != "Do" || k < 8 || tokens[k - 1].front() != '/') continue;
        std::size_t cm = k - 2;
        if (tokens[cm] == "gs" && cm >= 2) cm -= 2;
        if (tokens[cm] != "cm" || cm < 6) continue;
        PDFPlacement p;
        for (int m = 0; m < 6; ++m) p.matrix[m] = std::stod(tokens[cm - 6 + static_cast<std::size_t>(m)]);
        p.name = tokens[k - 1].substr(1);
        out.push_back(std::move(p));
    }
    return out;
}

struct PDFGlyph {
    double x = 0, y = 0;  // the glyph's origin in the page's default space (y up)
    std::string font;     // the font's resource name, without the slash
    int code = 0;
    double fill[3] = {};  // the nonstroking colour set with rg
};

// The glyphs shown in a content stream, in order, each at its origin through the text and the
// graphics state (q, Q, cm, BT, Tf, Tm, Td, TD, T*, Tj, TJ, rg). Codes are single bytes and
// glyphs advance by nothing, as in the fonts cairo writes for marks (widths 0); other operators
// are passed over.
inline std::vector<PDFGlyph> glyphPlacements(const std::string& content) {
    struct Matrix {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        // This matrix applied first, then `then`.
        Matrix times(const Matrix& then) const {
            return {a * then.a + b * then.c, a * then.b + b * then.d,          c * then.a + d * then.c,
                    c * then.b + d * then.d, e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
        }
        Matrix moved(double tx, double ty) const { return Matrix{1, 0, 0, 1, tx, ty}.times(*this); }
    };
    struct Graphics {
        Matrix ctm;
        double fill[3] = {};
    };
    Graphics g;
    std::vector<Graphics> stack;
    Matrix tm, tlm;
    std::string font;
    double size = 1, leading = 0;
    std::vector<std::string> operands;
    std::vector<PDFGlyph> out;
    // Never throws: other streams (fonts, images) are read too, as garbage that shows nothing.
    auto number = [&](std::size_t k) { return std::strtod(operands[operands.size() - 1 - k].c_str(), nullptr); };
    auto show = [&](const std::string& hex) {
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
            const Matrix at = tm.times(g.ctm);
            PDFGlyph glyph;
            glyph.x = at.e, glyph.y = at.f;
            glyph.font = font;
            glyph.code = static_cast<int>(std::strtol(hex.substr(k, 2).c_str(), nullptr, 16));
            std::copy(g.fill, g.fill + 3, glyph.fill);
            out.push_back(std::move(glyph));
        }
    };
    std::size_t i = 0;
    while (i < content.size()) {
        const char ch = content[i];
        if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
            continue;
        }
        if (ch == '<' || ch == '[') {
            // A hex string, or an array of them and position adjustments (TJ's one operand).
            const char close = ch == '<' ? '>' : ']';
            const std::size_t end = content.find(close, i);
            if (end == std::string::npos) break;
            operands.emplace_back(content, i, end + 1 - i);
            i = end + 1;
            continue;
        }
        std::size_t j = i;
        while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j])) && content[j] != '<' &&
               content[j] != '[')
            ++j;
        const std::string token(content, i, j - i);
        i = j;
        const bool operand =
            std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.' || token[0] == '/';
        if (operand) {
            operands.push_back(token);
            continue;
        }
        if (token == "q") stack.push_back(g);
        if (token == "Q" && !stack.empty()) g = stack.back(), stack.pop_back();
        if (token == "cm" && operands.size() >= 6)
            g.ctm = Matrix{number(5), number(4), number(3), number(2), number(1), number(0)}.times(g.ctm);
        if (token == "rg" && operands.size() >= 3) g.fill[0] = number(2), g.fill[1] = number(1), g.fill[2] = number(0);
        if (token == "BT") tm = tlm = Matrix{};
        if (token == "Tf" && operands.size() >= 2) font = operands[operands.size() - 2].substr(1), size = number(0);
        if (token == "TL" && !operands.empty()) leading = number(0);
        if (token == "Tm" && operands.size() >= 6)
            tm = tlm = Matrix{number(5), number(4), number(3), number(2), number(1), number(0)};
        if ((token == "Td" || token == "TD") && operands.size() >= 2) {
            if (token == "TD") leading = -number(0);
            tm = tlm = tlm.moved(number(1), number(0));
        }
        if (token == "T*") tm = tlm = tlm.moved(0, -leading);
        if (token == "Tj" && !operands.empty() && operands.back().front() == '<')
            show(operands.back().substr(1, operands.back().size() - 2));
        if (token == "TJ" && !operands.empty() && operands.back().front() == '[') {
            const std::string& array = operands.back();
            std::size_t k = 1;
            while (k < array.size() - 1) {
                if (std::isspace(static_cast<unsigned char>(array[k]))) {
                    ++k;
                } else if (array[k] == '<') {
                    const std::size_t end = array.find('>', k);
                    if (end == std::string::npos) break;
                    show(array.substr(k + 1, end - k - 1));
                    k = end + 1;
                } else {
                    std::size_t end = k;
                    while (end < array.size() - 1 && !std::isspace(static_cast<unsigned char>(array[end])) &&
                           array[end] != '<')
                        ++end;
                    tm = tm.moved(-std::strtod(array.substr(k, end - k).c_str(), nullptr) / 1000 * size, 0);
                    k = end;
                }
            }
        }
        operands.clear();
    }
    return out;
}

// The glyph procedures (CharProcs) of the Type 3 fonts in the file, as streams.
inline std::vector<PDFStream> type3Glyphs(const std::string& pdf, const std::vector<PDFStream>& streams) {
    std::vector<PDFStream> glyphs;
    for (std::size_t at = pdf.find("/CharProcs "); at != std::string::npos; at = pdf.find("/CharProcs ", at + 1)) {
        const int procs = std::stoi(pdf.substr(at + 11));
        // The CharProcs dictionary: "N 0 obj << /name M 0 R … >>".
        std::size_t dict = pdf.find("\n" + std::to_string(procs) + " 0 obj");
        if (dict == std::string::npos) continue;
        const std::size_t end = pdf.find(">>", dict);
        std::size_t k = pdf.find("<<", dict);
        while (k != std::string::npos && k < end) {
            const std::size_t slash = pdf.find('/', k);
            if (slash == std::string::npos || slash > end) break;
            std::size_t digits = pdf.find(' ', slash) + 1;
            const int object = std::stoi(pdf.substr(digits));
            for (const PDFStream& s : streams)
                if (s.object == object) glyphs.push_back(s);
            k = pdf.find(" R", digits);
        }
    }
    return glyphs;
}

// The object an XObject name stands for in a resource dictionary ("/x6 6 0 R"), or none.
inline std::optional<int> xobjectNamed(const std::string& pdf, const std::string& name) {
    const std::string key = "/" + name + " ";
    const std::size_t at = pdf.find(key);
    if (at == std::string::npos) return std::nullopt;
    std::size_t digits = at + key.size(), end = digits;
    while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9') ++end;
    if (end == digits || pdf.compare(end, 4, " 0 R") != 0) return std::nullopt;
    return std::stoi(pdf.substr(digits, end - digits));
}

}  // namespace lumetrax::testing
