// Peak resident memory of the test process over a stretch of code, from the kernel's high-water
// mark (VmHWM), which writing "5" to /proc/self/clear_refs resets to the present resident size.
// Tests whose point is memory use it instead of counting allocations, so that every allocator,
// the sanitizers' included, is measured the same way.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace lumetrax::testsupport {

class PeakMemory {
public:
    // Starts measuring; `available()` tells whether the kernel lets the mark be reset.
    PeakMemory() { reset(); }

    void reset() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        available_ = static_cast<bool>(clear);
        start_ = field("VmRSS:");
    }

    bool available() const { return available_ && start_ >= 0; }

    // How far the resident size rose above its size at reset(), in bytes.
    std::int64_t growth() const {
        const std::int64_t peak = field("VmHWM:");
        return peak > start_ ? peak - start_ : 0;
    }

private:
    // A "kB" line of /proc/self/status, in bytes; -1 when it is not there.
    static std::int64_t field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == name) {
                std::int64_t kilobytes = -1;
                status >> kilobytes;
                return kilobytes < 0 ? -1 : kilobytes * 1024;
            }
            status.ignore(1 << 16, '\n');
        }
        return -1;
    }

    bool available_ = false;
    std::int64_t start_ = -1;
};

}  // namespace lumetrax::testsupport
