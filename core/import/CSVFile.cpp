// CSVParser::importFile: a delimited-text file from disk into a worksheet. The bytes are read once
// into memory that nothing fills beforehand; UTF-8 files are parsed where they lie, and only
// other encodings are decoded into a new text, after which the bytes are let go.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/AtomicFile.hpp"

namespace lumetrax::CSVParser {

namespace {

struct FreeBytes {
    void operator()(char* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<char, FreeBytes>;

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

// The whole file in a buffer of its size; a file that grows while it is read is read to its end.
std::string_view readAll(const std::filesystem::path& path, Bytes& bytes) {
    OpenFile file(path);
    if (file.fd() < 0) cannotRead(path, errno);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) cannotRead(path, errno);
    // Regular files only: a FIFO without a writer would block the import, a device never ends.
    if (S_ISDIR(info.st_mode)) cannotRead(path, EISDIR);
    if (!S_ISREG(info.st_mode)) throw FileError("Could not read \"" + path.string() + "\": It is not a regular file.");
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 4096;
    bytes.reset(static_cast<char*>(std::malloc(capacity + 1)));
    if (!bytes) throw std::bad_alloc();
    detail::adviseHugePages(bytes.get(), capacity);
    std::size_t size = 0;
    while (true) {
        if (size == capacity + 1) {
            // More than the size the file had: grow and go on.
            std::size_t larger = capacity * 2;
            char* grown = static_cast<char*>(std::realloc(bytes.get(), larger + 1));
            if (!grown) throw std::bad_alloc();
            bytes.release();
            bytes.reset(grown);
            capacity = larger;
        }
        ssize_t got = ::read(file.fd(), bytes.get() + size, capacity + 1 - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            cannotRead(path, errno);
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    return {bytes.get(), size};
}

}  // namespace

Worksheet importFile(const std::filesystem::path& path, std::string name, ImportOptions options) {
    Bytes bytes;
    std::string decoded;
    std::string_view text;
    try {
        text = readAll(path, bytes);
        if (detail::isValidUtf8(text)) {
            // A byte-order mark is no part of the text.
            if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        } else {
            decoded = decode(text);
            bytes.reset();
            text = decoded;
        }
    } catch (const std::bad_alloc&) {
        Worksheet sheet = Worksheet::empty(std::move(name));
        sheet.notes = std::string(outOfMemoryMessage);
        return sheet;
    }
    return parse(text, std::move(name), options);
}

}  // namespace lumetrax::CSVParser
