// Number parsing of arbitrary text never crashes and never gives a non-finite value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/model/CSVNumber.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool comma : {false, true}) {
        auto v = lumetrax::CSVParser::number(text, comma);
        if (v && !std::isfinite(*v)) std::abort();
    }
    return 0;
}
