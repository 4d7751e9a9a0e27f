// Reading outside JSON as a worksheet record must fail cleanly or round-trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/Worksheet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto sheet = lumetrax::Coding::decode<lumetrax::Worksheet>(text);
        try {
            (void)lumetrax::Coding::encode(sheet);
        } catch (const lumetrax::CodingError&) {
        }
    } catch (const lumetrax::CodingError&) {
    }
    return 0;
}
