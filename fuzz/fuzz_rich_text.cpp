// Label markup and unit normalisation of arbitrary text: never crash, never lose a character
// that is not markup, never give an empty run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/model/RichText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto runs = lumetrax::RichText::parse(text);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (runs[k].text.empty()) std::abort();
        if (k > 0 && runs[k].script == runs[k - 1].script && runs[k].bold == runs[k - 1].bold &&
            runs[k].italic == runs[k - 1].italic)
            std::abort();
    }
    // Without any markup character the plain text is the text itself.
    if (text.find_first_of("\\^_") == std::string_view::npos && lumetrax::RichText::plain(text) != text) std::abort();
    (void)lumetrax::RichText::normalizeUnits(text);
    return 0;
}
