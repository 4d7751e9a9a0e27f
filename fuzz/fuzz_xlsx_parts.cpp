// The XML of the workbook parts, fuzzed without the zip layer in the way: the input is cut at
// "\n--\n" into shared strings, workbook, relationships and first sheet, packed as stored members.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/import/XLSXReader.hpp"
#include "tests/support/ZipWriter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumetrax;
    static const char* const names[] = {"xl/sharedStrings.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                        "xl/worksheets/sheet1.xml"};
    std::string_view input(reinterpret_cast<const char*>(data), size);
    testsupport::ZipWriter zip;
    for (const char* name : names) {
        const auto cut = input.find("\n--\n");
        zip.stored(name, input.substr(0, cut));
        if (cut == std::string_view::npos) break;
        input.remove_prefix(cut + 4);
    }
    try {
        (void)XLSXReader::worksheets(zip.build(), "fuzz");
    } catch (const XLSXReader::XLSXError&) {
    }
    return 0;
}
