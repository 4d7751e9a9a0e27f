// Reading project files that are not what they seem: doubled keys, a byte-order mark, a folder
// or a FIFO given as the file, and saving over a read-only project.
#include "core/model/ProjectFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
