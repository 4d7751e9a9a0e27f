// Reading outside JSON as a template library (an array of graph templates) must fail cleanly or
// round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/model/GraphTemplate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    using Library = std::vector<lumetrax::GraphTemplate>;
    try {
        auto library = lumetrax::Coding::decode<Library>(text);
        auto again = lumetrax::Coding::decode<Library>(lumetrax::Coding::encode(library));
        if (!(again == library)) std::abort();
    } catch (const lumetrax::CodingError&) {
    }
    return 0;
}
