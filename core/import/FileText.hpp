// FileText: a data file read once for import. Its bytes land in memory that nothing fills
// beforehand, and its text is those very bytes when they are UTF-8 already; only other encodings
// are decoded into a new text, after which the bytes are let go. Parts of the text that an import
// has read can be given back before the import ends.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/HeapPolicy.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax {

class WholeFile;

class FileText {
public:
    // The whole regular file; one of `ownPagesFrom` bytes or more is read into pages of its own,
    // which release() can give back. A file that another program appends to meanwhile is read as
    // WholeFile reads it (to its size when it was opened, or to its size when it was found to grow)
    // and ends with its last whole line, so that a line still being written is not read in part.
    // Throws FileError (core/model/AtomicFile.hpp) when it cannot be read or is no regular file (a
    // folder, a FIFO, a device), WholeFile::ChangedError when it became shorter while it was read or
    // grew without a whole line, and std::bad_alloc when it does not fit.
    static FileText read(const std::filesystem::path& path, std::size_t ownPagesFrom = HeapPolicy::largeBlockBytes);
    // read() of a file that is open and not read yet.
    static FileText read(WholeFile&& file, std::size_t ownPagesFrom = HeapPolicy::largeBlockBytes);

    // The bytes as read; empty once text() has decoded them.
    std::string_view bytes() const { return {data_, size_}; }

    // The text as UTF-8, as CSVParser::decode gives it: a UTF-8 file without its byte-order mark,
    // any other file decoded (the first call decodes and lets the bytes go). Throws std::bad_alloc
    // when the decoded text does not fit.
    std::string_view text();

    // Whether release() can give parts of the text back: a large file's own bytes (not a decoded
    // text) can. A smaller one lies in memory the allocator keeps for the next import (HeapPolicy),
    // where fresh pages would cost more than holding it.
    bool releasable() const;

    // Gives the memory of a part of text() back to the system, for an importer that has read it and
    // will not look at it again: the part reads as zeros afterwards (only the whole pages inside it
    // go back). Answers whether anything went back.
    bool release(std::string_view part);

    // The file that was read.
    const std::filesystem::path& path() const { return path_; }

    // Whether another program was writing the file while it was read (it grew meanwhile): the bytes
    // end with its last whole line then.
    bool grew() const { return grew_; }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };

    std::filesystem::path path_;
    // The bytes lie in one of the two: a large file's in pages of its own.
    std::unique_ptr<char, Free> heapBytes_;
    PageBuffer pageBytes_;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool grew_ = false;
    // Which of the two the text is, once text() has looked; kept as a state rather than a view so that
    // a moved FileText still answers with its own text.
    enum class Text { unknown, bytes, decoded } state_ = Text::unknown;
    std::size_t textOffset_ = 0;  // past a byte-order mark
    std::string decoded_;
};

}  // namespace lumetrax
