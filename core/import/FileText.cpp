// FileText: one read of a whole regular file into unfilled memory, and its text without a copy
// when the bytes are UTF-8.
#include "core/import/FileText.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/AtomicFile.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

[[noreturn]] void cannotRead(const std::filesystem::path& path, int error) {
    throw FileError("Could not read \"" + path.string() + "\": " + std::strerror(error));
}

class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileText FileText::read(const std::filesystem::path& path, std::size_t ownPagesFrom) {
    OpenFile file(path);
    if (file.fd() < 0) cannotRead(path, errno);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) cannotRead(path, errno);
    // Regular files only: a FIFO without a writer would block the import, a device never ends.
    if (S_ISDIR(info.st_mode)) cannotRead(path, EISDIR);
    if (!S_ISREG(info.st_mode)) throw FileError("Could not read \"" + path.string() + "\": It is not a regular file.");
    FileText out;
    out.path_ = path;
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 4096;
    // A large file is read into pages of its own, which an import gives back as it reads its rows;
    // a smaller one into memory the allocator reuses.
    const bool large = capacity >= ownPagesFrom;
    // Room for `bytes`, keeping what is read so far.
    const auto reserve = [&out, large](std::size_t bytes) {
        if (large) {
            out.pageBytes_.resize(bytes);
            out.data_ = out.pageBytes_.data();
        } else {
            char* grown = static_cast<char*>(std::realloc(out.heapBytes_.get(), bytes));
            if (!grown) throw std::bad_alloc();
            (void)out.heapBytes_.release();
            out.heapBytes_.reset(grown);
            out.data_ = grown;
            CSVParser::detail::adviseHugePages(grown, bytes);
        }
    };
    reserve(capacity + 1);
    // One byte more than the size the file had shows whether it has grown since; one that has is
    // read to its end. Read in pieces, so that a reader on a worker says how far it is and stops
    // soon when cancelled.
    constexpr std::size_t pieceBytes = std::size_t{4} << 20;
    std::size_t size = 0;
    while (true) {
        TaskControl::check();
        TaskControl::report(static_cast<std::int64_t>(size), static_cast<std::int64_t>(capacity));
        if (size == capacity + 1) {
            std::size_t larger = capacity * 2;
            reserve(larger + 1);
            capacity = larger;
        }
        ssize_t got = ::read(file.fd(), out.data_ + size, std::min(pieceBytes, capacity + 1 - size));
        if (got < 0) {
            if (errno == EINTR) continue;
            cannotRead(path, errno);
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    out.size_ = size;
    return out;
}

std::string_view FileText::text() {
    if (state_ == Text::unknown) {
        // CSVParser::decode tries UTF-16 first only for bytes that open with FF FE or FE FF, which
        // UTF-8 never holds; so valid UTF-8 is exactly the case in which it would copy the bytes.
        if (CSVParser::detail::isValidUtf8(bytes())) {
            // A byte-order mark is no part of the text.
            textOffset_ = bytes().starts_with("\xEF\xBB\xBF") ? 3 : 0;
            state_ = Text::bytes;
        } else {
            decoded_ = CSVParser::decode(bytes());
            heapBytes_.reset();
            pageBytes_ = PageBuffer();
            data_ = nullptr;
            size_ = 0;
            state_ = Text::decoded;
        }
    }
    return state_ == Text::decoded ? std::string_view(decoded_) : bytes().substr(textOffset_);
}

bool FileText::releasable() const {
    return state_ == Text::bytes && pageBytes_.data() != nullptr;
}

bool FileText::release(std::string_view part) {
    return releasable() && pageBytes_.release(part.data(), part.size());
}

}  // namespace lumetrax
