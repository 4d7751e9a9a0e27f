// FileText: a data file read once for import. Its bytes land in memory that nothing fills
// beforehand, and its text is those very bytes when they are UTF-8 already; only other encodings
// are decoded into a new text, after which the bytes are let go.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lumetrax {

class FileText {
public:
    // The whole regular file. Throws FileError (core/model/AtomicFile.hpp) when it cannot be read or
    // is no regular file (a folder, a FIFO, a device), and std::bad_alloc when it does not fit.
    static FileText read(const std::filesystem::path& path);

    // The bytes as read; empty once text() has decoded them.
    std::string_view bytes() const { return {bytes_.get(), size_}; }

    // The text as UTF-8, as CSVParser::decode gives it: a UTF-8 file without its byte-order mark,
    // any other file decoded (the first call decodes and lets the bytes go). Throws std::bad_alloc
    // when the decoded text does not fit.
    std::string_view text();

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };

    std::unique_ptr<char, Free> bytes_;
    std::size_t size_ = 0;
    // Which of the two the text is, once text() has looked; kept as a state rather than a view so that
    // a moved FileText still answers with its own text.
    enum class Text { unknown, bytes, decoded } state_ = Text::unknown;
    std::size_t textOffset_ = 0;  // past a byte-order mark
    std::string decoded_;
};

}  // namespace lumetrax
