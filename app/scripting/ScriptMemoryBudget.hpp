// ScriptMemoryBudget: how much memory one script run may take, and the watch that holds it to that.
// The engine has no limit of its own (its largest-heap setting only makes it collect sooner), and a
// script that keeps what it allocates would grow until the system kills the application with the
// unsaved project. So the engine's watchdog, which already looks in while JavaScript runs, asks
// this type each time; an answer of true ends the run.
//
// The measure is the process's resident memory, which is what the system counts and which
// includes what the engine's own accounting leaves out (the text of strings, typed arrays'
// contents). Reading it costs one small read; the run's growth is that reading less the one taken
// when the run started. Much of a growth can be garbage the engine has not collected yet, so
// passing the budget first forces a full collection and gives the freed pages back to the system;
// only a growth that is still over the budget then ends the run. After a collection that let it
// go on, the next one waits until the run has grown by another eighth of the budget, so that a
// script working near its limit is not collected over and over: the run's peak stays within
// about an eighth of the budget above it, plus what it allocates between two looks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <JavaScriptCore/JavaScript.h>

namespace lumetrax {

class ScriptMemoryBudget {
public:
    // The application's budget: the smaller of a quarter of the machine's memory and 4 GiB.
    static std::uint64_t defaultLimit();
    // The machine's memory as this process may use it: the physical memory, or the memory limit
    // of its control group where that is lower (a limit there is what the system enforces).
    static std::uint64_t machineMemory();
    // The same from given sources, for tests: the text of /proc/self/cgroup, the folder the
    // control group file systems are mounted in, and the physical memory.
    static std::uint64_t machineMemory(std::string_view cgroupList, const std::string& cgroupRoot,
                                       std::uint64_t physical);

    // The process's resident memory in bytes.
    static std::uint64_t residentBytes();
    // A full collection of the context's heap, with the freed memory given back to the system.
    static void collect(JSContextRef ctx);

    // "4 GB", "1.5 GB", "256 MB" (binary units), as the out-of-memory message gives the limit.
    static std::string sizeText(std::uint64_t bytes);

    // Starts watching one run with this limit in bytes.
    void start(std::uint64_t limit);
    // Ends the watch: exceeded() says false until the next start.
    void stop() { watching_ = false; }
    // On the script thread, from the watchdog: true when the run holds more than its limit,
    // even after a collection.
    bool exceeded(JSContextRef ctx);
    // What the process has grown by since the run started.
    std::uint64_t growth() const;
    std::uint64_t limit() const { return limit_; }

private:
    bool watching_ = false;
    std::uint64_t limit_ = 0;
    std::uint64_t startResident_ = 0;
    std::uint64_t nextCollection_ = 0;  // the growth at which exceeded() collects and looks again
};

}  // namespace lumetrax
