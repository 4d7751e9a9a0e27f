// PageBuffer: a large mapped buffer that grows by moving its pages, keeps its bytes, and gives back
// the pages a reader has done with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/HugePages.hpp"

namespace page_buffer_test {

using namespace lumetrax;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// The kernel's flags of the mapping that holds `address` ("VmFlags" of /proc/self/smaps), each
// followed by a space; empty when the mapping is not found.
std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (line.find(':') > line.find(' ') && (range >> std::hex >> begin >> dash >> end) && dash == '-') {
            inside = begin <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8) + " ";
        }
    }
    return {};
}

}  // namespace

// Sizes that are no whole number of pages, above the size that is advised to use huge pages: the
// advice once split such a mapping, and every later growth failed.
TEST(PageBuffer, GrowsAndShrinksKeepingItsBytes) {
    const std::vector<std::size_t> sizes = {32 * MiB + 1, 64 * MiB + 4097, 5 * MiB + 3, 200 * MiB + 17, 4096, 1};
    PageBuffer buffer(sizes.front());
    std::size_t filled = 0;
    for (std::size_t size : sizes) {
        ASSERT_NO_THROW(buffer.resize(size)) << size;
        ASSERT_EQ(buffer.size(), size);
        const std::size_t kept = std::min(filled, size);
        for (std::size_t i = 0; i < kept; i += 4093)
            ASSERT_EQ(buffer.data()[i], static_cast<char>(i % 251)) << size << " " << i;
        for (std::size_t i = kept; i < size; ++i) buffer.data()[i] = static_cast<char>(i % 251);
        filled = size;
    }
}

TEST(PageBuffer, GivesBackWholePagesOnly) {
    PageBuffer buffer(8 * MiB + 5);
    std::memset(buffer.data(), 'x', buffer.size());
    ASSERT_TRUE(buffer.release(buffer.data() + 100, 5 * MiB));
    // The part-page at each end of the range stays.
    EXPECT_EQ(buffer.data()[100], 'x');
    EXPECT_EQ(buffer.data()[4096], '\0');
    EXPECT_EQ(buffer.data()[4 * MiB], '\0');
    EXPECT_EQ(buffer.data()[5 * MiB + 99], 'x');
    EXPECT_FALSE(buffer.release(buffer.data() + 10, 100));
    // And it still grows afterwards.
    ASSERT_NO_THROW(buffer.resize(40 * MiB + 1));
    EXPECT_EQ(buffer.data()[8 * MiB + 4], 'x');
}

// Advised to use huge pages until pages go back; from then on, whatever its size, advised against
// them, so that the kernel's background collapsing of huge pages cannot fill the given-back
// parts again (it did, a few times in a hundred, taking back two thirds of a 6 MB text).
TEST(PageBuffer, AdvisedAgainstHugePagesOncePagesGoBack) {
    PageBuffer buffer(8 * MiB);
    std::memset(buffer.data(), 'x', buffer.size());
    const std::string before = mappingFlags(buffer.data());
    ASSERT_FALSE(before.empty());
    EXPECT_NE(before.find(" hg "), std::string::npos) << before;
    ASSERT_TRUE(buffer.release(buffer.data(), 2 * MiB));
    for (const std::size_t size : {8 * MiB, 40 * MiB + 1}) {
        ASSERT_NO_THROW(buffer.resize(size));
        const std::string after = mappingFlags(buffer.data());
        EXPECT_NE(after.find(" nh "), std::string::npos) << size << after;
        EXPECT_EQ(after.find(" hg "), std::string::npos) << size << after;
        EXPECT_EQ(mappingFlags(buffer.data() + size - 1), after) << size;
    }
}

}  // namespace page_buffer_test

namespace page_buffer_test {

namespace {

std::int64_t residentBytesNow() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::int64_t>(resident) * 4096;
}

}  // namespace

// A long list reserved for filling has its pages in before it is filled (on a few threads), and
// is filled as any list; short ones are left as they are. The long one is larger than any block
// the allocator keeps for reuse, so its memory is fresh.
TEST(HugePages, ReservedForFillingBringsTheLongListsPagesIn) {
    const std::size_t count = 40 * MiB / sizeof(double);
    // Other memory may go back meanwhile (what earlier tests freed): the growth is read loosely.
    const std::int64_t before = residentBytesNow();
    std::vector<double> values = reservedForFilling<double>(count);
    const std::int64_t grown = residentBytesNow() - before;
    EXPECT_TRUE(values.empty());
    EXPECT_GE(values.capacity(), count);
    EXPECT_GE(grown, std::int64_t{30} * std::int64_t{MiB}) << grown;
    for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<double>(i) * 0.5);
    EXPECT_EQ(values[count - 1], static_cast<double>(count - 1) * 0.5);

    const std::int64_t shortBefore = residentBytesNow();
    std::vector<char> few = reservedForFilling<char>(pagesBroughtInFrom - 1);
    EXPECT_LT(residentBytesNow() - shortBefore, std::int64_t{MiB});
    bringInPages(nullptr, 64 * MiB);
}

}  // namespace page_buffer_test
