// Importing a data file that another program is writing or cutting short while it is read: a log
// appended to as it is imported gives whole rows, at least those it had when the import began; a
// file cut short gives either all it had or an error that says it changed, never a part of it.
#include "core/import/FileText.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/import/CSVParser.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/Uuid.hpp"
#include "core/model/WholeFile.hpp"

namespace file_text_test {

using namespace lumetrax;
namespace fs = std::filesystem;

constexpr std::size_t MiB = std::size_t{1} << 20;

// Row r of the log: its index and twice the index, so that a row cut short shows as a wrong pair.
std::string row(std::size_t r) {
    return std::to_string(r) + "," + std::to_string(2 * r) + ".25\n";
}

// "index,double" and rows from `first` until the text holds `bytes`; `next` is the row after.
std::string rows(std::size_t first, std::size_t bytes, std::size_t& next) {
    std::string text;
    text.reserve(bytes + 64);
    if (first == 0) text = "index,double\n";
    for (next = first; text.size() < bytes; ++next) text += row(next);
    return text;
}

class FileTextChanges : public ::testing::Test {
protected:
    void SetUp() override {
        path = fs::temp_directory_path() / ("lumetrax-filetext-" + Uuid::random().string() + ".csv");
    }
    void TearDown() override { fs::remove(path); }

    // Every row r of the sheet holds r and 2r + 0.25.
    static void expectWholeRows(const Worksheet& sheet, std::size_t atLeast) {
        ASSERT_EQ(sheet.columns.size(), 2u);
        const auto& index = sheet.columns[0].values;
        const auto& twice = sheet.columns[1].values;
        ASSERT_GE(index.size(), atLeast);
        ASSERT_EQ(twice.size(), index.size());
        for (std::size_t r = 0; r < index.size(); ++r) {
            ASSERT_EQ(index[r], std::optional<double>(static_cast<double>(r))) << "row " << r;
            ASSERT_EQ(twice[r], std::optional<double>(2.0 * static_cast<double>(r) + 0.25)) << "row " << r;
        }
    }

    fs::path path;
};

// A writer appends rows in pieces that end inside a row while a file of 64 MiB (read into pages of
// its own, which must grow to take what was appended) is imported.
TEST_F(FileTextChanges, FileAppendedToWhileImportedGivesWholeRows) {
    std::size_t next = 0;
    const std::string start = rows(0, 64 * MiB, next);
    const std::size_t rowsAtStart = next;
    std::ofstream(path, std::ios::binary) << start;

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> written{0};
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return;
        std::string pending;
        for (std::size_t r = rowsAtStart; !stop.load(); ++r) {
            pending += row(r);
            // 1000 bytes at a time: nearly every write ends inside a row.
            while (pending.size() >= 1000) {
                if (::write(fd, pending.data(), 1000) != 1000) {
                    ::close(fd);
                    return;
                }
                pending.erase(0, 1000);
                written.fetch_add(1000);
            }
        }
        ::close(fd);
    });
    while (written.load() == 0) std::this_thread::yield();

    std::optional<Worksheet> sheet;
    EXPECT_NO_THROW(sheet = CSVParser::importFile(path, "log", {Delimiter::auto_, false}));
    stop = true;
    writer.join();
    ASSERT_TRUE(sheet);
    expectWholeRows(*sheet, rowsAtStart);
}

// The file is cut to 1 MiB once the first piece of it has been read. The cut may come only after
// the whole file was read (the reader is faster than it looked): then the import has all of it,
// and the case is tried again until a cut has come in the middle.
TEST_F(FileTextChanges, FileCutShortWhileImportedSaysItChanged) {
    std::size_t next = 0;
    const std::string whole = rows(0, 64 * MiB, next);
    const std::size_t allRows = next;
    int cutInTheMiddle = 0;
    for (int attempt = 0; attempt < 10 && cutInTheMiddle == 0; ++attempt) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
        TaskControl::State state;
        std::thread cutter([&] {
            while (state.done() == 0) std::this_thread::yield();
            (void)::truncate(path.c_str(), static_cast<off_t>(MiB));
        });
        std::optional<Worksheet> sheet;
        try {
            TaskControl::Scope scope(state);
            sheet = CSVParser::importFile(path, "log", {Delimiter::auto_, false});
        } catch (const WholeFile::ChangedError& e) {
            ++cutInTheMiddle;
            EXPECT_NE(std::string(e.what()).find("The file changed while it was read."), std::string::npos);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the error of a changed file: " << e.what();
        }
        cutter.join();
        if (sheet) {
            expectWholeRows(*sheet, allRows);
            EXPECT_EQ(sheet->columns[0].values.size(), allRows);
        }
    }
    EXPECT_GT(cutInTheMiddle, 0);
}

// A file that grew while it was read ends with its last whole line, in any encoding the import
// reads; without a whole line there is nothing whole to give. Each file is opened empty and
// written before it is read, as a log is that its writer has just begun.
TEST_F(FileTextChanges, GrownFileEndsWithItsLastWholeLine) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::size_t> kept;  // none: WholeFile::ChangedError
    };
    const std::string utf16le(
        "\xFF\xFE"
        "1\0,\0"
        "2\0\n\0"
        "3\0",
        12);
    const std::string utf16be(
        "\xFE\xFF"
        "\0"
        "1\0,\0"
        "2\0\r\0"
        "3",
        12);
    const Case cases[] = {
        {"LF", "1,2\n3,4\n5,", 8},
        {"CR", "1,2\r3,4\r5,", 8},
        {"CR LF", "1,2\r\n3,4\r\n5,", 10},
        {"LF after the last CR", "1,2\r3,4\n5,", 8},
        {"ends with a line end", "1,2\n", 4},
        {"UTF-16 little-endian", utf16le, 10},
        {"UTF-16 big-endian", utf16be, 10},
        {"UTF-16 without a whole line end",
         std::string("\xFF\xFE"
                     "1\0\n",
                     5),
         std::nullopt},
        {"no line end", "1,2,3", std::nullopt},
    };
    for (const Case& c : cases) {
        for (const std::size_t ownPagesFrom : {std::size_t{0}, std::size_t{1} << 30}) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "";
            WholeFile file(path);
            std::ofstream(path, std::ios::binary | std::ios::app) << c.bytes;
            std::optional<std::string> read;
            try {
                FileText text = FileText::read(std::move(file), ownPagesFrom);
                EXPECT_TRUE(text.grew()) << c.what;
                read = std::string(text.bytes());
            } catch (const WholeFile::ChangedError&) {
            }
            ASSERT_EQ(read.has_value(), c.kept.has_value()) << c.what;
            if (read) {
                EXPECT_EQ(*read, c.bytes.substr(0, *c.kept)) << c.what << " " << ownPagesFrom;
            }
        }
    }
}

// A file that does not change is read whole, with no line taken off its end.
TEST_F(FileTextChanges, UnchangedFileIsReadWhole) {
    for (const std::string bytes : {"", "1,2", "1,2\n3,4", "1,2\n3,4\n"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        for (const std::size_t ownPagesFrom : {std::size_t{0}, std::size_t{1} << 30}) {
            FileText text = FileText::read(path, ownPagesFrom);
            EXPECT_FALSE(text.grew());
            EXPECT_EQ(text.bytes(), bytes);
        }
    }
}

}  // namespace file_text_test
