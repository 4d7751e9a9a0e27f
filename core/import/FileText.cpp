// FileText: one read of a whole regular file into unfilled memory, and its text without a copy
// when the bytes are UTF-8.
#include "core/import/FileText.hpp"

#include <cstring>
#include <new>
#include <optional>

#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/WholeFile.hpp"

namespace lumetrax {

namespace {

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The length of `bytes` up to and with the last line end, or none when there is no line end. UTF-16
// with a byte-order mark ends its lines with a whole code unit; in every other encoding the import
// reads, the bytes of CR and LF stand for nothing else.
std::optional<std::size_t> wholeLines(std::string_view bytes) {
    const bool littleEndian = bytes.starts_with("\xFF\xFE"), bigEndian = bytes.starts_with("\xFE\xFF");
    if (littleEndian || bigEndian) {
        for (std::size_t end = bytes.size() & ~std::size_t{1}; end >= 4; end -= 2) {
            const char unit = bytes[end - (littleEndian ? 2 : 1)], zero = bytes[end - (littleEndian ? 1 : 2)];
            if (zero == '\0' && isLineEnd(unit)) return end;
        }
        return std::nullopt;
    }
    const void* lf = ::memrchr(bytes.data(), '\n', bytes.size());
    const std::size_t from = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : 0;
    if (const void* cr = ::memrchr(bytes.data() + from, '\r', bytes.size() - from))
        return static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) + 1;
    if (lf) return from;
    return std::nullopt;
}

}  // namespace

FileText FileText::read(const std::filesystem::path& path, std::size_t ownPagesFrom) {
    return read(WholeFile(path), ownPagesFrom);
}

FileText FileText::read(WholeFile&& file, std::size_t ownPagesFrom) {
    FileText out;
    out.path_ = file.path();
    // A large file is read into pages of its own, which an import gives back as it reads its rows;
    // a smaller one into memory the allocator reuses.
    const bool large = file.size() >= ownPagesFrom;
    std::size_t capacity = 0;
    // Room for `bytes`, keeping what is read so far.
    const auto reserve = [&out, &capacity, large](std::size_t bytes) {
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
        capacity = bytes;
    };
    // One byte more than the file's size shows whether it has grown since it was opened.
    reserve(file.size() + 1);
    std::size_t size = 0;
    while (true) {
        // A reader on a worker stops soon when cancelled.
        TaskControl::check();
        if (capacity < file.size() + 1) reserve(file.size() + 1);
        const std::size_t got = file.read(out.data_ + size, capacity - size);
        if (got == 0) break;
        size += got;
    }
    if (file.grew()) {
        // Another program is writing the file: its last line may be unfinished, and an unfinished
        // number would be read as a different one. The text ends with the last whole line; without
        // one there is nothing whole to give.
        const std::optional<std::size_t> whole = wholeLines(std::string_view(out.data_, size));
        if (!whole) throw WholeFile::ChangedError(file.path());
        size = *whole;
        out.grew_ = true;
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
