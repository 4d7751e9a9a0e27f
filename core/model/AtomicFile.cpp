// POSIX implementation of atomic file replacement.
#include "core/model/AtomicFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetrax::AtomicFile {

namespace {

[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path, int error) {
    throw FileError(what + " \"" + path.string() + "\": " + std::strerror(error));
}

}  // namespace

void write(const std::filesystem::path& path, std::string_view bytes) {
    write(path, [&](const ByteSink& sink) { sink(bytes); });
}

void write(const std::filesystem::path& path, const std::function<void(const ByteSink&)>& produce) {
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) failWith("Could not write", path, errno);
    auto discard = [&] {
        ::close(fd);
        ::unlink(pattern.c_str());
    };
    // Keep the permissions of the file being replaced (mkstemp makes it 0600).
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    auto sink = [&](std::string_view bytes) {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t n = ::write(fd, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                int error = errno;
                discard();
                failWith("Could not write", path, error);
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    };
    bool sinkFailed = false;
    try {
        produce([&](std::string_view bytes) {
            try {
                sink(bytes);
            } catch (...) {
                sinkFailed = true;
                throw;
            }
        });
    } catch (...) {
        if (!sinkFailed) discard();
        throw;
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        discard();
        failWith("Could not write", path, error);
    }
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(pattern.c_str());
        failWith("Could not write", path, error);
    }
    if (::rename(pattern.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(pattern.c_str());
        failWith("Could not write", path, error);
    }
}

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) failWith("Could not read", path, errno);
    std::string bytes;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
    }
    if (!in && !in.eof()) failWith("Could not read", path, errno);
    return bytes;
}

}  // namespace lumetrax::AtomicFile
