// Reading a whole file that another program changes meanwhile: between two pieces of the read the
// file is appended to, cut short, emptied or rewritten longer, and the read gives the file as it
// was when it began (and what was appended), or says that the file changed; never a silent part.
#include "core/model/WholeFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/Uuid.hpp"

namespace whole_file_test {

using namespace lumetrax;
namespace fs = std::filesystem;

constexpr std::size_t MiB = std::size_t{1} << 20;

// Bytes that differ from place to place, so that a piece read twice or left out shows.
std::string pattern(std::size_t size, char salt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(salt)) % 26);
    return bytes;
}

enum class Change { none, append, truncate, empty, rewriteLonger };

struct ChangeCase {
    const char* what;
    Change change;
    bool changedError;  // the read ends in WholeFile::ChangedError
    bool grew;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.what;
}

class WholeFileChanges : public ::testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override { path = fs::temp_directory_path() / ("lumetrax-whole-" + Uuid::random().string()); }
    void TearDown() override { fs::remove(path); }

    void writeFile(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    void appendFile(const std::string& bytes) const { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }

    fs::path path;
};

// Ten MiB read in pieces of a few MiB; the change happens after the first piece, while the reader
// still holds the file open.
TEST_P(WholeFileChanges, GivesTheFileAsItWasOrSaysItChanged) {
    const ChangeCase& c = GetParam();
    const std::string original = pattern(10 * MiB + 123, 'x');
    const std::string appended = pattern(5000, 'y');
    writeFile(original);

    WholeFile file(path);
    ASSERT_EQ(file.size(), original.size());
    std::string read(file.size() + 1, '\0');
    std::size_t size = 0;
    bool changed = false;
    try {
        size += file.read(read.data(), read.size());
        ASSERT_GT(size, 0u);
        ASSERT_LT(size, original.size());
        switch (c.change) {
            case Change::none:
                break;
            case Change::append:
                appendFile(appended);
                break;
            case Change::truncate:
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(original.size() / 2)), 0);
                break;
            case Change::empty:
                ASSERT_EQ(::truncate(path.c_str(), 0), 0);
                break;
            case Change::rewriteLonger:
                // Cut to a part of what was already read, then written on beyond the old end: the
                // bytes still to be read are there again, but from a new writing.
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size / 2)), 0);
                appendFile(pattern(original.size() + 100 - size / 2, 'z'));
                break;
        }
        while (true) {
            if (read.size() < file.size() + 1) read.resize(file.size() + 1);
            const std::size_t got = file.read(read.data() + size, read.size() - size);
            if (got == 0) break;
            size += got;
        }
    } catch (const WholeFile::ChangedError& e) {
        changed = true;
        EXPECT_NE(std::string(e.what()).find("The file changed while it was read."), std::string::npos) << e.what();
    }
    EXPECT_EQ(changed, c.changedError);
    if (changed) return;
    read.resize(size);
    EXPECT_EQ(file.grew(), c.grew);
    EXPECT_EQ(file.size(), size);
    if (c.change == Change::append) {
        EXPECT_TRUE(read == original + appended) << size;
    } else if (c.change == Change::none) {
        EXPECT_TRUE(read == original) << size;
    } else {
        // Rewritten in place without getting shorter where the reader was: the read cannot tell,
        // but it stays within the file's bytes and stops.
        EXPECT_EQ(size, original.size() + 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeFileChanges,
                         ::testing::Values(ChangeCase{"unchanged", Change::none, false, false},
                                           ChangeCase{"appended to", Change::append, false, true},
                                           ChangeCase{"cut to half", Change::truncate, true, false},
                                           ChangeCase{"emptied", Change::empty, true, false},
                                           ChangeCase{"cut and written on beyond its old end", Change::rewriteLonger,
                                                      false, true}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A writer that never stops is followed once, to the size the file had when it was found to grow,
// and no further: the read ends although the file keeps growing.
TEST_F(WholeFileChanges, FollowsAGrowingFileOnceOnly) {
    writeFile(pattern(6 * MiB, 'a'));
    WholeFile file(path);
    std::string read(file.size() + 1, '\0');
    std::size_t size = 0;
    int pieces = 0;
    while (true) {
        // Every piece finds more appended, as with a writer faster than the reader.
        appendFile(pattern(2 * MiB, 'b'));
        if (read.size() < file.size() + 1) read.resize(file.size() + 1);
        const std::size_t got = file.read(read.data() + size, read.size() - size);
        if (got == 0) break;
        size += got;
        ASSERT_LT(++pieces, 20) << "the read follows the writer";
    }
    EXPECT_TRUE(file.grew());
    EXPECT_GT(size, 6 * MiB);
    EXPECT_LT(size, static_cast<std::size_t>(fs::file_size(path)));
}

TEST_F(WholeFileChanges, RefusesWhatIsNoRegularFile) {
    EXPECT_THROW(WholeFile("/nonexistent/lumetrax/data.csv"), FileError);
    EXPECT_THROW(WholeFile(fs::temp_directory_path()), WholeFile::FolderError);
    EXPECT_THROW(WholeFile("/dev/zero"), WholeFile::NotRegularError);
    // A FIFO without a writer: refused at once, not waited on.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THROW(WholeFile{path}, WholeFile::NotRegularError);
}

}  // namespace whole_file_test
