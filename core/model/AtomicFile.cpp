// POSIX implementation of atomic file replacement and of reading whole regular files.
#include "core/model/AtomicFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/model/TaskControl.hpp"
#include "core/model/WholeFile.hpp"

namespace lumetrax::AtomicFile {

namespace {

[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path, int error) {
    throw FileError(what + " \"" + path.string() + "\": " + std::strerror(error));
}

// A temporary file is named after its target with this mark and six random characters
// (".results.lumetrax.saving-Ab3xYz"), so that the ones a killed save leaves behind can be told
// from anything else in the folder.
constexpr std::string_view temporaryMark = ".saving-";
constexpr std::size_t temporaryRandomLength = 6;  // what mkstemp puts in place of "XXXXXX"
// Where the folder's file system does not say how long a name may be.
constexpr std::size_t defaultNameLimit = 255;
// How many bytes of a name's FNV-1a hash stand in for the part of a long name that is cut.
constexpr std::size_t nameHashLength = 8;

std::size_t nameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : defaultNameLimit;
}

// The target's name with the temporary marks must itself be a name the folder accepts, or a
// name of the last 15 bytes before the limit could never be saved. A name too long for that keeps
// its beginning (cut at a character boundary) and gains a hash of the whole name, so that the
// temporary files of two long names that begin alike still belong to their own targets.
std::string temporaryPrefix(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    const std::size_t limit = nameLimit(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
    const std::size_t marks = 1 + temporaryMark.size() + temporaryRandomLength;
    std::string kept = name;
    if (name.size() + marks > limit) {
        std::uint32_t hash = 2166136261u;
        for (const unsigned char c : name) hash = (hash ^ c) * 16777619u;
        char hex[nameHashLength + 1];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
        std::size_t room = limit > marks + 1 + nameHashLength ? limit - marks - 1 - nameHashLength : 0;
        room = std::min(room, name.size());
        // Never cut a UTF-8 sequence: back up over continuation bytes.
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80) --room;
        kept = name.substr(0, room) + "~" + hex;
    }
    std::string prefix = ".";
    prefix += kept;
    prefix += temporaryMark;
    return prefix;
}

// A left-over temporary file is removed only when no save can still be writing it. Every save
// holds an exclusive flock on its temporary file from just after creating it until after the
// rename, and the kernel drops that lock however the process ends; a file whose lock can be
// taken at once therefore has no living writer. The only moment a writer does not hold the lock
// is between mkstemp and flock, so a file is also left alone until it is a minute old.
constexpr std::time_t staleAge = 60;

void removeStaleTemporaries(const std::filesystem::path& folder, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;  // then the save itself reports what is wrong with the folder
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + temporaryRandomLength || !name.starts_with(prefix)) continue;
        const int fd = ::openat(::dirfd(dir.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && now - held.st_mtime > staleAge &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            // Still the same file under that name (not one a new save has just made).
            ::fstatat(::dirfd(dir.get()), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
        }
        ::close(fd);
    }
}

// The file a path finally names: a symbolic link is followed to its target (relative targets
// from the link's own folder), so that saving replaces the target and keeps the link.
std::filesystem::path resolvedTarget(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (hops == 40) failWith("Could not write", path, ELOOP);
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error) failWith("Could not write", path, error.value());
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
}

// Whether the mode of an existing file lets this user replace it. A file made read-only is
// refused as an editor's save refuses it, also for the superuser, whom the kernel would let
// write anything: for the superuser it counts that nobody may write the file; for anyone else
// the kernel's own verdict on the effective ids (access control lists included).
bool permitsWriting(const std::filesystem::path& file, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// Makes the rename durable. A file system that cannot sync folders says so with EINVAL; that
// is no failure of the save.
void syncFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // a folder that may be written but not listed; the rename stands
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL && error != ENOTSUP) failWith("Could not write", path, error);
}

}  // namespace

void write(const std::filesystem::path& path, std::string_view bytes) {
    write(path, [&](const ByteSink& sink) { sink(bytes); });
}

void write(const std::filesystem::path& path, const std::function<void(const ByteSink&)>& produce) {
    const std::filesystem::path target = resolvedTarget(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

    // Keep the permissions of the file being replaced (mkstemp makes it 0600); refuse one the
    // user has made read-only.
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) failWith("Could not write", path, EISDIR);
        if (!permitsWriting(target, old)) failWith("Could not write", path, EACCES);
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    removeStaleTemporaries(folder, target);
    std::string temporary = (folder / (temporaryPrefix(target) + "XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) failWith("Could not write", path, errno);
    // Held until the temporary file is renamed or removed: see removeStaleTemporaries.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    auto discard = [&] {
        ::unlink(temporary.c_str());
        ::close(fd);
    };
    ::fchmod(fd, mode);
    auto sink = [&](std::string_view bytes) {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t n = ::write(fd, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                int error = errno;
                discard();
                failWith("Could not write", path, error);
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    };
    bool sinkFailed = false;
    try {
        produce([&](std::string_view bytes) {
            // Long work that was cancelled stops here, before more of the file is written.
            TaskControl::check();
            try {
                sink(bytes);
            } catch (...) {
                sinkFailed = true;
                throw;
            }
        });
    } catch (...) {
        if (!sinkFailed) discard();
        throw;
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        discard();
        failWith("Could not write", path, error);
    }
    // The point of no return of cancellable work: once the file is renamed it cannot be stopped,
    // and until then a cancel leaves the previous file as it was.
    try {
        TaskControl::commit();
    } catch (...) {
        discard();
        throw;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        discard();
        failWith("Could not write", path, error);
    }
    // Closing only now keeps the lock until the temporary name is gone. A close failure after a
    // successful fsync loses nothing.
    ::close(fd);
    syncFolder(folder, path);
}

std::string read(const std::filesystem::path& path) {
    WholeFile file(path);
    // The text is reserved at the file's size rather than resized to it: zeroing some hundred
    // megabytes first would cost as long as reading them.
    std::string bytes;
    bytes.reserve(file.size());
    constexpr std::size_t pieceSize = std::size_t{1} << 20;
    const std::unique_ptr<char[]> piece(new char[pieceSize]);
    while (const std::size_t got = file.read(piece.get(), pieceSize)) bytes.append(piece.get(), got);
    return bytes;
}

}  // namespace lumetrax::AtomicFile
