// WholeFile: one read of a whole regular file as it was when the read began, for readers that must
// neither block on a FIFO nor follow without end a file that another program is still writing, and
// must not take a file that shrank under them for a whole one.
#pragma once

#include <cstddef>
#include <filesystem>

#include "core/model/AtomicFile.hpp"

namespace lumetrax {

class WholeFile {
public:
    // The file became shorter while it was read (truncated or rewritten): what was read is not the
    // file as it was at any one moment.
    class ChangedError : public FileError {
    public:
        explicit ChangedError(const std::filesystem::path& path);
    };

    // The path names a folder: refused before anything is read.
    class FolderError : public FileError {
    public:
        explicit FolderError(const std::filesystem::path& path);
    };

    // The path names something other than a regular file or a folder (a FIFO, a device, a
    // socket): refused at once, before anything is read.
    class NotRegularError : public FileError {
    public:
        explicit NotRegularError(const std::filesystem::path& path);
    };

    // Opens a regular file for reading. Throws FileError when it cannot be opened, FolderError or
    // NotRegularError when it is no regular file, at once rather than blocking.
    explicit WholeFile(const std::filesystem::path& path);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The bytes the read gives at most: the file's size when it was opened, or, once the file has
    // been found to have grown, its size then and a piece more; at the end, the bytes it gave. It
    // grows once at most, so that a writer that keeps appending is never followed without end.
    std::size_t size() const { return limit_; }
    // Whether the file was found longer than it was when opened: its last line may be one that the
    // writer has not finished.
    bool grew() const { return grew_; }
    // Bytes read so far.
    std::size_t position() const { return position_; }

    // Reads the next piece (a few MiB at most) into `into`, which has room for `room` bytes, and
    // answers how many it read; 0 at the end. A caller that keeps room for one byte more than
    // size() learns that the file grew. Reports how far it is to TaskControl; a caller that may be
    // cancelled looks between pieces. Throws FileError when the system fails, and ChangedError when
    // the file ends before size().
    std::size_t read(char* into, std::size_t room);

    // The file whose bytes these are.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::size_t opened_ = 0;    // the size when opened
    std::size_t expected_ = 0;  // the file ends before this only when it was cut short
    std::size_t limit_ = 0;
    std::size_t position_ = 0;
    bool grew_ = false;
};

}  // namespace lumetrax
