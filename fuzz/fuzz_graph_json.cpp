// Reading outside JSON as a graph record (plots, axes, decorations) must fail cleanly or round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/model/Graph.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto graph = lumetrax::Coding::decode<lumetrax::Graph>(text);
        // What was read must write and read back to the same value.
        auto again = lumetrax::Coding::decode<lumetrax::Graph>(lumetrax::Coding::encode(graph));
        if (!(again == graph)) std::abort();
    } catch (const lumetrax::CodingError&) {
    }
    return 0;
}
