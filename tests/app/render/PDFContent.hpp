// What a PDF written by cairo holds, read back for tests: its stream objects with their
// dictionaries and their contents inflated, the form XObjects among them, and the placements of
// XObjects in a content stream (the matrix set just before each Do).
#pragma once

#include <cctype>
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
