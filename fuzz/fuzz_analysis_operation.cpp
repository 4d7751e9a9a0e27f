// Reading outside JSON as a stored analysis (source, forgiving parameters, nested fit model) must
// fail cleanly or round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/model/AnalysisOperation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto operation = lumetrax::Coding::decode<lumetrax::AnalysisOperation>(text);
        auto again = lumetrax::Coding::decode<lumetrax::AnalysisOperation>(lumetrax::Coding::encode(operation));
        if (!(again == operation)) std::abort();
        (void)lumetrax::AnalysisParameters::parseNumbers(operation.params.manualCenters);
        (void)lumetrax::AnalysisParameters::parseNumbers(operation.params.baselineAnchors);
    } catch (const lumetrax::CodingError&) {
    }
    return 0;
}
