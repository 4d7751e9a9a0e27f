// ScriptMemoryBudget: the budget of a script run, the machine's memory it is taken from, and the
// watch that forces a collection and ends the run when the budget is still passed.
#include "app/scripting/ScriptMemoryBudget.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

// Exported by the engine's library but left out of its public headers. A collection through the
// public JSGarbageCollect is only a hint; this one has finished when it returns.
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);
// The engine's allocator keeps freed pages for a while before it gives them back; this gives them
// back at once, so that the resident memory read after a collection shows what is still held.
namespace WTF {
void releaseFastMallocFreeMemory();
}
// Under the address sanitizer the engine allocates through the sanitizer's allocator instead of its
// own, and that holds freed blocks back (in quarantine) unless told to let them go. Present only
// in such builds.
extern "C" [[gnu::weak]] void __sanitizer_purge_allocator();

namespace lumetrax {

namespace {

constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;
constexpr std::uint64_t largestLimit = 4 * gibibyte;
// Control groups without a limit report the largest page-aligned 64-bit value (version 1) or
// "max" (version 2); anything this large is no limit.
constexpr std::uint64_t noLimit = std::uint64_t{1} << 60;

std::optional<std::uint64_t> readNumber(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!file || !(file >> text)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value >= noLimit) return std::nullopt;
    return value;
}

// The smallest limit in the file `name` of the folder root + path and of each folder above it up
// to root: a group's memory is bounded by every group it lies in.
std::optional<std::uint64_t> smallestLimit(const std::string& root, std::string path, const char* name) {
    std::optional<std::uint64_t> smallest;
    for (;;) {
        if (const auto value = readNumber(root + path + "/" + name); value && (!smallest || *value < *smallest))
            smallest = value;
        if (path.empty() || path == "/") break;
        const std::size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
    }
    return smallest;
}

// Overwrites the stack below the caller. The collector takes every word on the thread's stack that
// could point into its heap for a live reference, and the frames it runs in lie where the script's
// frames were: their stale values kept a runaway's whole array alive after the run had ended.
[[gnu::noinline]] void clearStackBelow() {
    char area[256 * 1024];
    explicit_bzero(area, sizeof area);
    asm volatile("" : : "r"(area) : "memory");
}

}  // namespace

std::uint64_t ScriptMemoryBudget::defaultLimit() {
    static const std::uint64_t limit = std::min(machineMemory() / 4, largestLimit);
    return limit;
}

std::uint64_t ScriptMemoryBudget::machineMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const std::uint64_t physical = pages > 0 && pageSize > 0
                                       ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                       : 4 * largestLimit;
    std::ifstream file("/proc/self/cgroup");
    std::stringstream list;
    list << file.rdbuf();
    return machineMemory(list.str(), "/sys/fs/cgroup", physical);
}

std::uint64_t ScriptMemoryBudget::machineMemory(std::string_view cgroupList, const std::string& cgroupRoot,
                                                std::uint64_t physical) {
    std::uint64_t memory = physical;
    const auto bound = [&](std::optional<std::uint64_t> found) {
        if (found && *found > 0) memory = std::min(memory, *found);
    };
    // Each line reads "hierarchy:controllers:path"; the unified hierarchy (version 2) has
    // number 0 and no controllers, and is mounted at the root itself or, beside version 1
    // hierarchies, in its "unified" folder.
    while (!cgroupList.empty()) {
        const std::size_t end = std::min(cgroupList.find('\n'), cgroupList.size());
        const std::string_view line = cgroupList.substr(0, end);
        cgroupList.remove_prefix(std::min(end + 1, cgroupList.size()));
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        if (line.substr(0, first) == "0" && controllers.empty()) {
            bound(smallestLimit(cgroupRoot, path, "memory.max"));
            bound(smallestLimit(cgroupRoot + "/unified", path, "memory.max"));
        } else {
            for (std::size_t at = 0; at <= controllers.size();) {
                const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
                if (controllers.substr(at, comma - at) == "memory")
                    bound(smallestLimit(cgroupRoot + "/memory", path, "memory.limit_in_bytes"));
                at = comma + 1;
            }
        }
    }
    return memory;
}

std::uint64_t ScriptMemoryBudget::residentBytes() {
    // Opened once and read from its start each time: the watchdog asks dozens of times a second.
    static const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long pageSize = sysconf(_SC_PAGE_SIZE);
    char text[128];
    const ssize_t length = file < 0 ? -1 : pread(file, text, sizeof text - 1, 0);
    if (length <= 0) return 0;
    // "size resident shared …", in pages.
    const char* at = std::find(text, text + length, ' ');
    std::uint64_t pages = 0;
    if (at == text + length) return 0;
    std::from_chars(at + 1, text + length, pages);
    return pages * static_cast<std::uint64_t>(pageSize);
}

void ScriptMemoryBudget::collect(JSContextRef ctx) {
    clearStackBelow();
    JSSynchronousGarbageCollectForDebugging(ctx);
    WTF::releaseFastMallocFreeMemory();
    // The natives' conversions of long arguments and results are made with the C library's
    // allocator, which also keeps what was freed.
    malloc_trim(0);
    if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
}

std::string ScriptMemoryBudget::sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes < gibibyte) {
        const auto end = std::to_chars(text, text + sizeof text, (bytes + (std::uint64_t{1} << 19)) >> 20).ptr;
        return std::string(text, end) + " MB";
    }
    const double tenths = static_cast<double>((bytes * 10 + gibibyte / 2) / gibibyte);
    const auto end = std::to_chars(text, text + sizeof text, tenths / 10, std::chars_format::fixed, 1).ptr;
    std::string number(text, end);
    if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) number.resize(number.size() - 2);
    return number + " GB";
}

void ScriptMemoryBudget::start(std::uint64_t limit) {
    watching_ = true;
    limit_ = limit;
    startResident_ = residentBytes();
    nextCollection_ = limit;
}

std::uint64_t ScriptMemoryBudget::growth() const {
    const std::uint64_t resident = residentBytes();
    return resident > startResident_ ? resident - startResident_ : 0;
}

bool ScriptMemoryBudget::exceeded(JSContextRef ctx) {
    if (!watching_ || growth() <= nextCollection_) return false;
    collect(ctx);
    const std::uint64_t held = growth();
    if (held > limit_) return true;
    nextCollection_ = std::max(limit_, held + limit_ / 8);
    return false;
}

}  // namespace lumetrax
