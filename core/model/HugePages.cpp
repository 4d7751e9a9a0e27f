// adviseHugePages: madvise(MADV_HUGEPAGE) over the whole pages inside a large buffer; bringInPages
// by a write to each page on a few threads, unless they are in memory already; PageBuffer over mmap, mremap and
// madvise(MADV_DONTNEED).
#include "core/model/HugePages.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

#include "core/model/OnThreads.hpp"

namespace lumetrax {

void adviseHugePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // A buffer from HugePageAllocator starts on a huge page; others need 4 MiB to hold one surely.
    const bool aligned = (reinterpret_cast<std::uintptr_t>(data) & ((std::uintptr_t{2} << 20) - 1)) == 0;
    const std::size_t worthIt = aligned ? std::size_t{1} << 20 : std::size_t{4} << 20;
    constexpr std::uintptr_t page = 4096;
    if (data == nullptr || bytes < worthIt) return;
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t end = begin + bytes;
    begin = (begin + page - 1) & ~(page - 1);
    end &= ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {

// Whether every one of a few pages spread over a buffer is in memory already, as they are where
// the allocator hands back a list it kept from an earlier call: bringing those in again would only
// start threads (and allocate their states) to write pages the system has cleared long since.
bool pagesAlreadyIn(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t page = 4096;
    constexpr std::size_t samples = 16;
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes - 1) & ~(page - 1);
    const std::uintptr_t pages = (last - begin) / page + 1;
    for (std::size_t k = 0; k < samples; ++k) {
        const std::uintptr_t at = begin + (pages - 1) * k / (samples - 1) * page;
        unsigned char in = 0;
        if (::mincore(reinterpret_cast<void*>(at), page, &in) != 0 || (in & 1) == 0) return false;
    }
    return true;
}

}  // namespace

void bringInPages(void* data, std::size_t bytes) {
    if (data == nullptr || bytes < pagesBroughtInFrom || pagesAlreadyIn(data, bytes)) return;
    constexpr std::size_t page = 4096;
    auto* begin = static_cast<unsigned char*>(data);
    const std::size_t pages = (bytes + page - 1) / page;
    inStretches(pages, (std::size_t{1} << 20) / page, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) *static_cast<volatile unsigned char*>(begin + k * page) = 0;
    });
}

namespace {

constexpr std::uintptr_t pageSize = 4096;

// A mapping of zero bytes is not allowed; an empty buffer still holds one page.
std::size_t mappedSize(std::size_t bytes) {
    return bytes == 0 ? pageSize : bytes;
}

// The advice covers every page of the mapping, its last part-filled one included: advice over
// only some of its pages would split the mapping in two, and mremap refuses (EFAULT) to move a
// range that spans two mappings, so that the buffer could never grow.
// Once pages have gone back, the mapping is advised against huge pages instead: the kernel's
// background collapsing would otherwise fill a huge page's given-back parts with zeros again
// (it collapses a range in which nearly every page is gone), taking back what was given.
void adviseWholeMapping(char* data, std::size_t bytes, bool pagesGivenBack) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
    const std::size_t whole = (mappedSize(bytes) + pageSize - 1) & ~(pageSize - 1);
    if (pagesGivenBack)
        ::madvise(data, whole, MADV_NOHUGEPAGE);
    else if (bytes >= (std::size_t{4} << 20))
        ::madvise(data, whole, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
    (void)pagesGivenBack;
#endif
}

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes) {
    void* p = ::mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    size_ = bytes;
    adviseWholeMapping(data_, size_, false);
}

PageBuffer::~PageBuffer() {
    if (data_) ::munmap(data_, mappedSize(size_));
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      givenBack_(other.givenBack_.exchange(false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, mappedSize(size_));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        givenBack_.store(other.givenBack_.exchange(false));
    }
    return *this;
}

void PageBuffer::resize(std::size_t bytes) {
    if (!data_) {
        *this = PageBuffer(bytes);
        return;
    }
    void* p = ::mremap(data_, mappedSize(size_), mappedSize(bytes), MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    size_ = bytes;
    adviseWholeMapping(data_, size_, givenBack_.load());
}

bool PageBuffer::release(const char* begin, std::size_t length) {
    if (!data_ || begin < data_ || length > size_ || begin - data_ > static_cast<std::ptrdiff_t>(size_ - length))
        return false;
    auto first = reinterpret_cast<std::uintptr_t>(begin);
    auto last = first + length;
    first = (first + pageSize - 1) & ~(pageSize - 1);
    last &= ~(pageSize - 1);
    if (last <= first) return false;
    if (!givenBack_.exchange(true)) adviseWholeMapping(data_, size_, true);
    return ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0;
}

}  // namespace lumetrax
