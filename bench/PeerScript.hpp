// Where the peers' scripts are: bench/peers beside the benchmarks' sources. The source's path as
// compiled may be written relative to the build folder (a compiler cache with a base folder does
// that), so a relative path is taken from this program's own place in it (build/<tree>/bench).
#pragma once

#include <filesystem>
#include <string>

namespace lumetrax::bench {

inline std::filesystem::path peerScript(const std::string& name, const char* compiledSource = __builtin_FILE()) {
    std::filesystem::path source = std::filesystem::path(compiledSource).parent_path();
    if (source.is_relative())
        source = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
    return (source / "peers" / name).lexically_normal();
}

}  // namespace lumetrax::bench
