// Arbitrary bytes through the JCAMP-DX importer: decoding, recognition and the whole parse. Never
// crash or hang, never pass the point bound, never put a non-finite number in a cell, and give
// two columns of equal length named A and B.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/import/CSVParser.hpp"
#include "core/import/JCAMPParser.hpp"

using namespace lumetrax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text = CSVParser::decode(bytes);
    (void)JCAMPParser::looksLikeJCAMP(text);
    Worksheet sheet = JCAMPParser::parse(text, "fuzz");
    if (sheet.name != "fuzz" || sheet.columns.size() != 2) std::abort();
    if (sheet.columns[0].shortName != "A" || sheet.columns[1].shortName != "B") std::abort();
    if (sheet.columns[0].values.size() != sheet.columns[1].values.size()) std::abort();
    if (sheet.columns[0].values.size() > JCAMPParser::maxPoints) std::abort();
    for (const auto& column : sheet.columns)
        for (const auto& cell : column.values)
            if (cell && !std::isfinite(*cell)) std::abort();
    return 0;
}
