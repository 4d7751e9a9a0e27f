// Reading outside text as a project file must fail cleanly or give a project that writes and
// reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/model/ProjectFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto project = lumetrax::ProjectFile::parse(text);
        std::string written = lumetrax::ProjectFile::serialize(project);
        auto again = lumetrax::ProjectFile::parse(written);
        if (lumetrax::ProjectFile::serialize(again) != written) std::abort();
    } catch (const lumetrax::CodingError&) {
    }
    return 0;
}
