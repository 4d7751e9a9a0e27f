// WholeFile: a regular file read in pieces up to the size it had when opened, growing once at most.
#include "core/model/WholeFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

[[noreturn]] void cannotRead(const std::filesystem::path& path, int error) {
    throw FileError("Could not read \"" + path.string() + "\": " + std::strerror(error));
}

// Pieces small enough that a reader on a worker says how far it is and stops soon when cancelled.
constexpr std::size_t pieceBytes = std::size_t{4} << 20;

std::size_t sizeOf(int fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) cannotRead(path, errno);
    return info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

}  // namespace

WholeFile::ChangedError::ChangedError(const std::filesystem::path& path)
    : FileError("Could not read \"" + path.string() + "\": The file changed while it was read.") {}

WholeFile::FolderError::FolderError(const std::filesystem::path& path)
    : FileError("Could not read \"" + path.string() + "\": " + std::strerror(EISDIR)) {}

WholeFile::NotRegularError::NotRegularError(const std::filesystem::path& path)
    : FileError("Could not read \"" + path.string() + "\": It is not a regular file.") {}

WholeFile::WholeFile(const std::filesystem::path& path) : path_(path) {
    // Non-blocking, so that opening a FIFO without a writer returns at once and is refused below.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) cannotRead(path, errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        cannotRead(path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        if (S_ISDIR(info.st_mode)) throw FolderError(path);
        // A FIFO without a writer would block, a device never ends.
        throw NotRegularError(path);
    }
    opened_ = expected_ = limit_ = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

WholeFile::~WholeFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t WholeFile::read(char* into, std::size_t room) {
    // Measured against the size when opened, so that a file found to grow never moves the
    // progress back.
    TaskControl::report(static_cast<std::int64_t>(std::min(position_, opened_)), static_cast<std::int64_t>(opened_));
    // Up to the size, and, before the file is known to have grown, one byte beyond it, which shows
    // whether it has.
    const std::size_t until = grew_ ? limit_ : limit_ + 1;
    const std::size_t want = std::min({pieceBytes, room, until - position_});
    if (want == 0) return 0;
    ssize_t got;
    do {
        got = ::read(fd_, into, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) cannotRead(path_, errno);
    if (got == 0) {
        // The end before the size the file had: it was cut short while it was read.
        if (position_ < expected_) throw ChangedError(path_);
        limit_ = position_;
        return 0;
    }
    position_ += static_cast<std::size_t>(got);
    if (position_ > limit_) {
        // Written to since it was opened: read on to what the file holds now, and a piece more for
        // a file whose size says nothing (as in /proc), but no further.
        grew_ = true;
        expected_ = std::max(sizeOf(fd_, path_), position_);
        limit_ = std::max(expected_, position_ + pieceBytes);
    }
    return static_cast<std::size_t>(got);
}

}  // namespace lumetrax
