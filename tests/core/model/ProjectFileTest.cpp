// Reading project files that are not what they seem: doubled keys, a byte-order mark, a folder
// or a FIFO given as the file; saving over a read-only project, the cells streamed from the
// columns, and a save measured and cancelled while it writes.
#include "core/model/ProjectFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/model/TaskControl.hpp"

namespace project_file_test {

using namespace lumetrax;
namespace fs = std::filesystem;

namespace {

fs::path scratchFolder() {
    auto dir = fs::temp_directory_path() / ("lumetrax-projectfile-" + Uuid::random().string());
    fs::create_directories(dir);
    return dir;
}

Project oneSheet() {
    Project p;
    Worksheet w = Worksheet::empty("Data");
    w.setValue(2.5, 0, 0);
    p.worksheets = {w};
    return p;
}

}  // namespace

TEST(ProjectFileReading, DoubledWorksheetsKeyIsRefusedNotReadAsAnEmptyProject) {
    // The first list holds the data; a reader keeping the last would open an empty project.
    std::string text = ProjectFile::serialize(oneSheet());
    const auto at = text.find("\"worksheets\"");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\"worksheets\": [],\n  ");
    try {
        (void)ProjectFile::parse(text);
        FAIL() << "a doubled key was read";
    } catch (const CodingError& e) {
        EXPECT_EQ(std::string(e.what()), "worksheets: The key appears more than once.");
    }
}

TEST(ProjectFileReading, DoubledKeyDeepInTheTreeNamesItsPath) {
    std::string text = ProjectFile::serialize(oneSheet());
    const auto at = text.find("\"longName\"");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\"longName\": \"first\", ");
    try {
        (void)ProjectFile::parse(text);
        FAIL() << "a doubled key was read";
    } catch (const CodingError& e) {
        EXPECT_EQ(e.path(), "worksheets[0].columns[0].longName");
    }
}

TEST(ProjectFileReading, ByteOrderMarkIsSkipped) {
    const Project p = oneSheet();
    const auto dir = scratchFolder();
    AtomicFile::write(dir / "bom.lumetrax", "\xEF\xBB\xBF" + ProjectFile::serialize(p));
    const Project back = ProjectFile::read(dir / "bom.lumetrax");
    EXPECT_EQ(back.worksheets, p.worksheets);
    fs::remove_all(dir);
}

TEST(ProjectFileReading, FolderAndFIFOAreRefusedAtOnce) {
    const auto dir = scratchFolder();
    fs::create_directories(dir / "folder.lumetrax");
    EXPECT_THROW((void)ProjectFile::read(dir / "folder.lumetrax"), FileError);
    ASSERT_EQ(::mkfifo((dir / "fifo.lumetrax").c_str(), 0600), 0);
    ::alarm(20);  // a blocking open would otherwise hang the test program
    EXPECT_THROW((void)ProjectFile::read(dir / "fifo.lumetrax"), FileError);
    ::alarm(0);
    fs::remove_all(dir);
}

TEST(ProjectFileWriting, ReadOnlyProjectIsNotReplaced) {
    const auto dir = scratchFolder();
    const fs::path file = dir / "kept.lumetrax";
    ProjectFile::write(oneSheet(), file);
    const std::string before = AtomicFile::read(file);
    ::chmod(file.c_str(), 0444);
    EXPECT_THROW(ProjectFile::write(Project{}, file), FileError);
    EXPECT_EQ(AtomicFile::read(file), before);
    fs::remove_all(dir);
}

namespace {

// Sheets whose cells cross the writer's buffer and progress steps: numbers of every kind, empty
// cells, an empty column, a column of text, and a second sheet.
Project manyCells() {
    Project p;
    Worksheet a = Worksheet::empty("A");
    std::vector<std::optional<double>> numbers(150'000);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (i % 7 != 3) numbers[i] = (i % 2 ? -1.0 : 1.0) * std::ldexp(1.0 + static_cast<double>(i) / 3.0, static_cast<int>(i % 900) - 450);
    numbers[1] = -0.0;
    numbers[2] = 42;
    a.columns[0].values = Cells(std::move(numbers));
    a.columns[1].values = Cells();
    a.columns[1].texts = TextCells(std::vector<std::optional<std::string>>{"x", std::nullopt, "\"quoted\""});
    Worksheet b = Worksheet::empty("B");
    b.setValue(2.5, 0, 0);
    b.setValue(1e-300, 3, 1);
    p.worksheets = {a, b};
    return p;
}

}  // namespace

// The cells are written straight from the columns; the file is the text the whole tree gives,
// byte for byte, and reads back to the same cells.
TEST(ProjectFileWriting, CellsWrittenFromTheColumnsGiveTheTreesText) {
    const auto dir = scratchFolder();
    const fs::path file = dir / "cells.lumetrax";
    const Project project = manyCells();
    ProjectFile::write(project, file);
    EXPECT_EQ(AtomicFile::read(file), ProjectFile::serialize(project));
    const Project back = ProjectFile::read(file);
    ASSERT_EQ(back.worksheets.size(), 2u);
    EXPECT_TRUE(back.worksheets[0].columns[0].values == project.worksheets[0].columns[0].values);
    EXPECT_TRUE(back.worksheets[1].columns[1].values == project.worksheets[1].columns[1].values);
    fs::remove_all(dir);
}

// A save on a worker says how far it is in cells from its start, and a cancel while the cells
// are being written leaves the previous file byte for byte and no temporary file.
TEST(ProjectFileWriting, SaveIsMeasuredInCellsAndCancelKeepsTheOldFile) {
    const auto dir = scratchFolder();
    const fs::path file = dir / "kept.lumetrax";
    ProjectFile::write(oneSheet(), file);
    const std::string before = AtomicFile::read(file);

    Project big = manyCells();
    for (int i = 0; i < 4; ++i) big.worksheets.push_back(big.worksheets[0]);
    std::int64_t cells = 0;
    for (const Worksheet& sheet : big.worksheets)
        for (const Column& column : sheet.columns) cells += static_cast<std::int64_t>(column.values.size());

    TaskControl::State whole;
    {
        TaskControl::Scope scope(whole);
        ProjectFile::write(big, dir / "whole.lumetrax");
    }
    EXPECT_EQ(whole.total(), cells);
    EXPECT_EQ(whole.done(), cells);

    TaskControl::State state;
    bool stopped = false;
    std::atomic<bool> ended = false;
    std::thread worker([&] {
        TaskControl::Scope scope(state);
        try {
            ProjectFile::write(big, file);
        } catch (const TaskControl::Cancelled&) {
            stopped = true;
        }
        ended = true;
    });
    while (state.done() == 0 && !ended) std::this_thread::yield();
    EXPECT_GT(state.done(), 0);
    EXPECT_EQ(state.total(), cells);
    EXPECT_LT(state.done(), cells);
    state.cancel();
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(AtomicFile::read(file), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.lumetrax", "whole.lumetrax"}));
    fs::remove_all(dir);
}

// Stages map each part's own measure into one measure of the whole work, nested ones within
// their stage; a report without a stage passes as it is, and without a scope goes nowhere.
TEST(ProjectFileReading, StagesMapPartsIntoOneMeasure) {
    TaskControl::State state;
    TaskControl::report(5, 10);  // no scope: nothing to tell
    TaskControl::Scope scope(state);
    TaskControl::report(3, 8);
    EXPECT_EQ(state.done(), 3);
    EXPECT_EQ(state.total(), 8);
    {
        TaskControl::Stage second(500, 1000, 1000);
        TaskControl::report(25, 100);
        EXPECT_EQ(state.done(), 625);
        EXPECT_EQ(state.total(), 1000);
        {
            TaskControl::Stage inner(50, 100, 100);  // the second half of the second half
            TaskControl::report(1, 2);
            EXPECT_EQ(state.done(), 875);
            TaskControl::report(0, 0);  // unmeasured: the inner stage's start
            EXPECT_EQ(state.done(), 750);
        }
        TaskControl::report(7, 5);  // beyond its end: the stage's end
        EXPECT_EQ(state.done(), 1000);
    }
    TaskControl::report(1, 4);
    EXPECT_EQ(state.done(), 1);
    EXPECT_EQ(state.total(), 4);
}

// A part done on several threads tells the whole work's measure from any of them, mapped through
// the stages it was made in, and a count that arrives late from a thread that finished less does
// not pull it back; made where reports go nowhere, it tells nothing.
TEST(ProjectFileReading, SharedProgressTellsFromEveryThreadWithoutFalling) {
    TaskControl::State state;
    TaskControl::Scope scope(state);
    TaskControl::Stage second(500, 1000, 1000);
    TaskControl::SharedProgress shared;
    std::thread helper([&] {
        TaskControl::Scope helping(state, false);
        shared.report(50, 100);
    });
    helper.join();
    EXPECT_EQ(state.done(), 750);
    EXPECT_EQ(state.total(), 1000);
    shared.report(20, 100);
    EXPECT_EQ(state.done(), 750);

    std::vector<std::thread> pieces;
    std::atomic<std::int64_t> finished{0};
    for (int t = 0; t < 4; ++t)
        pieces.emplace_back([&] {
            TaskControl::Scope helping(state, false);
            for (int i = 0; i < 250; ++i) shared.report(++finished, 1000);
        });
    for (std::thread& t : pieces) t.join();
    EXPECT_EQ(state.done(), 1000);

    TaskControl::State elsewhere;
    std::thread quiet([&] {
        TaskControl::Scope helping(elsewhere, false);
        TaskControl::SharedProgress none;
        none.report(1, 2);
    });
    quiet.join();
    EXPECT_EQ(elsewhere.total(), 0);
    EXPECT_EQ(elsewhere.done(), 0);
}

// Reading a project reports in one measure: first the bytes read, then the text parsed, never
// going back.
TEST(ProjectFileReading, ReadIsMeasuredFromReadingThroughParsing) {
    const auto dir = scratchFolder();
    const fs::path file = dir / "big.lumetrax";
    Project big = manyCells();
    for (int i = 0; i < 4; ++i) big.worksheets.push_back(big.worksheets[0]);
    ProjectFile::write(big, file);

    TaskControl::State state;
    std::atomic<bool> ended = false;
    std::vector<std::int64_t> seen;
    std::thread worker([&] {
        TaskControl::Scope scope(state);
        const Project back = ProjectFile::read(file);
        EXPECT_EQ(back.worksheets.size(), big.worksheets.size());
        ended = true;
    });
    while (!ended) {
        if (state.total() > 0 && (seen.empty() || seen.back() != state.done())) seen.push_back(state.done());
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(state.total(), 1'000'000);
    EXPECT_GT(state.done(), 500'000);  // into the parse
    EXPECT_LE(state.done(), 1'000'000);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    fs::remove_all(dir);
}

}  // namespace project_file_test
