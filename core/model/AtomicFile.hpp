// Writing a file so that a failure never leaves it half written: the bytes go to a temporary
// file in the same folder, which is flushed to disk and then renamed over the target; and
// reading a whole regular file.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumetrax {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace AtomicFile {

using ByteSink = std::function<void(std::string_view)>;

// Throws FileError with the system's description; the previous file is then untouched. A file
// whose mode allows no writing is refused ("Permission denied"), the superuser included; a
// symbolic link is written through, so that its target is replaced and the link stays; temporary
// files that earlier saves of the same target left when they were killed are removed.
void write(const std::filesystem::path& path, std::string_view bytes);
// Streams whatever `produce` hands to its sink into the file. When `produce` throws, the
// temporary file is removed, the previous file stays as it was and the exception goes on.
void write(const std::filesystem::path& path, const std::function<void(const ByteSink&)>& produce);

// The whole file, as WholeFile reads it: throws FileError when it cannot be read or is no regular
// file (a folder, a FIFO, a device), at once rather than blocking or reading without end, and
// WholeFile::ChangedError when it became shorter while it was read.
std::string read(const std::filesystem::path& path);

}  // namespace AtomicFile
}  // namespace lumetrax
