// Reading outside JSON as a list of fit models (the user's fit-function library file) must fail
// cleanly or round-trip, and checking each model read must never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/model/CustomFitFunction.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumetrax::CustomFitFunction;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto models = lumetrax::Coding::decode<std::vector<CustomFitFunction>>(text);
        auto again = lumetrax::Coding::decode<std::vector<CustomFitFunction>>(lumetrax::Coding::encode(models));
        if (!(again == models)) std::abort();
        for (const auto& model : models) {
            (void)model.validate();
            (void)CustomFitFunction::detectParameters(model.formula);
        }
    } catch (const lumetrax::CodingError&) {
    }
    return 0;
}
