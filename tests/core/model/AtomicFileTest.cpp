// Replacing and reading files: read-only files refused, links written through, temporary files
// of killed saves cleared without touching those of running ones, and only regular files read.
#include "core/model/AtomicFile.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/TaskControl.hpp"
#include "core/model/Uuid.hpp"

namespace atomic_file_test {

using namespace lumetrax;
namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumetrax-atomic-" + Uuid::random().string());
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Temporary files of saves of `target` in the folder.
    int temporaries(const std::string& target) const {
        int count = 0;
        for (const auto& name : names()) count += name.starts_with("." + target + ".saving-") ? 1 : 0;
        return count;
    }

    // Makes a file look as if it was last written an hour ago.
    static void age(const fs::path& file) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 3600;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // A save in a child process that is killed after writing part of the file.
    void killedSave(const fs::path& file) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::write(file, [](const AtomicFile::ByteSink& sink) {
                sink(std::string(4096, 'p'));
                ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    fs::path dir;
};

std::string permissionDenied() {
    return std::strerror(EACCES);
}

TEST_F(AtomicFileTest, ReplacesTheFileAndKeepsItsPermissions) {
    const fs::path file = dir / "a.lumetrax";
    AtomicFile::write(file, "one");
    ::chmod(file.c_str(), 0640);
    AtomicFile::write(file, "two");
    EXPECT_EQ(AtomicFile::read(file), "two");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"a.lumetrax"});
}

TEST_F(AtomicFileTest, ReadOnlyFileIsRefusedWithTheSystemsMessage) {
    // Decided from the mode, so that it holds for the superuser too, whom the kernel lets write.
    for (mode_t mode : {0444, 0400, 0000}) {
        const fs::path file = dir / "locked.lumetrax";
        AtomicFile::write(file, "kept");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        try {
            AtomicFile::write(file, "lost");
            ADD_FAILURE() << "a file of mode " << std::oct << mode << " was replaced";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(permissionDenied()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        ::chmod(file.c_str(), 0600);
        EXPECT_EQ(AtomicFile::read(file), "kept");
        EXPECT_EQ(names(), std::vector<std::string>{"locked.lumetrax"});
        fs::remove(file);
    }
}

TEST_F(AtomicFileTest, SymbolicLinksAreWrittenThroughToTheirTarget) {
    fs::create_directories(dir / "real");
    const fs::path target = dir / "real" / "data.lumetrax";
    AtomicFile::write(target, "old");
    ::chmod(target.c_str(), 0604);
    // A relative link, and a link to that link.
    fs::create_symlink("real/data.lumetrax", dir / "link.lumetrax");
    fs::create_symlink(dir / "link.lumetrax", dir / "second.lumetrax");

    AtomicFile::write(dir / "second.lumetrax", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "second.lumetrax"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.lumetrax"));
    EXPECT_EQ(AtomicFile::read(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // A link whose target does not exist yet creates it.
    fs::create_symlink("real/fresh.lumetrax", dir / "dangling.lumetrax");
    AtomicFile::write(dir / "dangling.lumetrax", "made");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.lumetrax"));
    EXPECT_EQ(AtomicFile::read(dir / "real" / "fresh.lumetrax"), "made");

    // A link to a read-only file is refused like the file itself.
    ::chmod(target.c_str(), 0444);
    EXPECT_THROW(AtomicFile::write(dir / "link.lumetrax", "no"), FileError);
    EXPECT_EQ(AtomicFile::read(target), "new");

    // Links that lead round in a circle are an error, not a hang.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_THROW(AtomicFile::write(dir / "loop-a", "x"), FileError);
}

TEST_F(AtomicFileTest, TemporaryFilesOfKilledSavesAreRemovedByTheNextSave) {
    const fs::path file = dir / "run.lumetrax";
    AtomicFile::write(file, "first");
    for (int k = 0; k < 20; ++k) killedSave(file);
    EXPECT_EQ(temporaries("run.lumetrax"), 20);
    EXPECT_EQ(AtomicFile::read(file), "first");

    // Just killed, they are still too young to be judged: the next save leaves them.
    AtomicFile::write(file, "second");
    EXPECT_EQ(temporaries("run.lumetrax"), 20);
    for (const auto& name : names())
        if (name.starts_with(".run")) age(dir / name);
    AtomicFile::write(file, "third");
    EXPECT_EQ(names(), std::vector<std::string>{"run.lumetrax"});
    EXPECT_EQ(AtomicFile::read(file), "third");
}

TEST_F(AtomicFileTest, TemporaryFilesOfRunningSavesAndOtherFilesAreLeftAlone) {
    const fs::path file = dir / "run.lumetrax";
    AtomicFile::write(file, "first");
    const std::vector<std::string> others{
        ".other.lumetrax.saving-abcdef",  // another target's
        ".run.lumetrax.saving-abcdefg",   // not of the generated form
        ".run.lumetrax.saving-abcde",     // nor this
        "run.lumetrax.saving-abcdef",     // nor this
        ".run.lumetrax.saving-locked",    // an old one whose writer is still at work
    };
    for (const auto& name : others) {
        std::ofstream(dir / name) << "x";
        age(dir / name);
    }
    const int held = ::open((dir / ".run.lumetrax.saving-locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A stale one of this target, and a folder that only looks like one.
    std::ofstream(dir / ".run.lumetrax.saving-zyxwvu") << "x";
    age(dir / ".run.lumetrax.saving-zyxwvu");
    fs::create_directories(dir / ".run.lumetrax.saving-folder");
    age(dir / ".run.lumetrax.saving-folder");

    AtomicFile::write(file, "second");
    ::close(held);
    std::vector<std::string> expected = others;
    expected.push_back(".run.lumetrax.saving-folder");
    expected.push_back("run.lumetrax");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

TEST_F(AtomicFileTest, AFailingProducerLeavesTheFileAndNoTemporary) {
    const fs::path file = dir / "p.lumetrax";
    AtomicFile::write(file, "kept");
    EXPECT_THROW(AtomicFile::write(file,
                                   [](const AtomicFile::ByteSink& sink) {
                                       sink("half");
                                       throw std::runtime_error("stop");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(AtomicFile::read(file), "kept");
    EXPECT_EQ(names(), std::vector<std::string>{"p.lumetrax"});
}

// Writes under cancellable work: a cancel while the bytes stream in, or before the rename, leaves
// the previous file and no temporary one; once committed the work can no longer be cancelled;
// without any work's state installed nothing is polled.
TEST_F(AtomicFileTest, CancelledWorkLeavesTheFileAndNoTemporary) {
    const fs::path file = dir / "c.lumetrax";
    AtomicFile::write(file, "kept");
    for (const bool beforeRename : {false, true}) {
        TaskControl::State state;
        TaskControl::Scope scope(state);
        EXPECT_THROW(AtomicFile::write(file,
                                       [&](const AtomicFile::ByteSink& sink) {
                                           sink("half");
                                           if (!beforeRename) {
                                               state.cancel();
                                               sink("more");
                                           }
                                           if (beforeRename) state.cancel();
                                       }),
                     TaskControl::Cancelled);
        EXPECT_FALSE(state.committed());
        EXPECT_EQ(AtomicFile::read(file), "kept");
        EXPECT_EQ(names(), std::vector<std::string>{"c.lumetrax"});
    }
    TaskControl::State state;
    {
        TaskControl::Scope scope(state);
        AtomicFile::write(file, "new");
    }
    EXPECT_TRUE(state.committed());
    EXPECT_FALSE(state.cancel());
    EXPECT_FALSE(state.cancelled());
    EXPECT_EQ(AtomicFile::read(file), "new");
    EXPECT_FALSE(TaskControl::cancelled());
    EXPECT_NO_THROW(TaskControl::commit());
}

TEST_F(AtomicFileTest, OnlyRegularFilesAreRead) {
    // A folder is refused at once with the system's message, not read as a huge file.
    try {
        (void)AtomicFile::read(dir);
        ADD_FAILURE() << "a folder was read";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(EISDIR)), std::string::npos) << e.what();
    }
    // A FIFO without a writer would block an ordinary open forever; the alarm ends the test
    // program should it ever do so again.
    const fs::path fifo = dir / "pipe.lumetrax";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);
    try {
        (void)AtomicFile::read(fifo);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
    ::alarm(0);
    EXPECT_THROW((void)AtomicFile::read("/dev/null"), FileError);
    EXPECT_THROW((void)AtomicFile::read(dir / "absent"), FileError);
    // Saving over a folder is refused as well.
    fs::create_directories(dir / "folder.lumetrax");
    EXPECT_THROW(AtomicFile::write(dir / "folder.lumetrax", "x"), FileError);
}

TEST_F(AtomicFileTest, ReadsWholeFilesOfAnySize) {
    const fs::path file = dir / "big.lumetrax";
    std::string text(300'000, 'a');
    for (std::size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('0' + i % 10);
    AtomicFile::write(file, text);
    EXPECT_EQ(AtomicFile::read(file), text);
    AtomicFile::write(file, "");
    EXPECT_EQ(AtomicFile::read(file), "");
}

// Every name the folder accepts can be saved, also one that leaves no room for the temporary
// file's marks; a killed save of such a name is cleared by the next save of the same name only.
TEST_F(AtomicFileTest, NamesUpToTheLimitAreSaved) {
    const std::string cjk = "\xE6\xB8\xAC";  // 測, three bytes
    std::string cjkName;
    while (cjkName.size() + cjk.size() <= 246) cjkName += cjk;
    cjkName += ".lumetrax";  // 246 + 9 = 255 bytes
    const std::vector<std::string> cases{
        std::string(255 - 9, 'a') + ".lumetrax",
        cjkName,
        std::string(240, 'b'),                     // fits with the marks only just
        std::string(241, 'c'),                     // the first that does not
        std::string(230, 'd') + cjk + cjk + cjk + cjk + cjk,  // a cut that would fall inside a character
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const fs::path file = dir / name;
        AtomicFile::write(file, "first");
        AtomicFile::write(file, "second");
        EXPECT_EQ(AtomicFile::read(file), "second");
        for (const auto& n : names()) EXPECT_FALSE(n.starts_with(".")) << n;
    }

    // Two long names that begin alike: the stale temporary of one outlives a save of the other.
    const fs::path first = dir / (std::string(250, 'x') + "1"), second = dir / (std::string(250, 'x') + "2");
    killedSave(first);
    for (const auto& n : names())
        if (n.starts_with(".")) age(dir / n);
    AtomicFile::write(second, "other");
    int stale = 0;
    for (const auto& n : names()) stale += n.starts_with(".") ? 1 : 0;
    EXPECT_EQ(stale, 1);
    AtomicFile::write(first, "own");
    for (const auto& n : names()) EXPECT_FALSE(n.starts_with(".")) << n;
    EXPECT_EQ(AtomicFile::read(first), "own");
}

}  // namespace atomic_file_test
