// Axis resolution from arbitrary settings and custom tick text (both come from project files):
// never crash, never hang, always a finite range with one label per major tick and the tick caps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/model/AxisScale.hpp"

namespace {

// Reads the fuzz input front to back without owning it, so the bytes must outlive the reader. Once
// they run out, both reads go on giving zeros.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;

    // With fewer than eight bytes left it gives 0 and consumes nothing, so a short input still
    // fills the whole spec. memcpy copes with unaligned data and lets through NaN and the
    // infinities.
    double number() {
        double v = 0;
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        }
        return v;
    }
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumetrax;
    Reader in{data, size};
    const std::uint8_t flags = in.byte();
    AxisSpec spec;
    spec.autoScale = flags & 1;
    spec.autoStep = flags & 2;
    spec.logScale = flags & 4;
    spec.min = in.number();
    spec.max = in.number();
    spec.step = in.number();
    // The signed cast makes negative counts reachable: byte 255 becomes -1.
    spec.minorCount = static_cast<std::int8_t>(in.byte());
    if (flags & 8) {
        spec.breakEnabled = true;
        spec.breakFrom = in.number();
        spec.breakTo = in.number();
    }
    // An optional number consumes bytes when its flag is set, so the flags also shift where the
    // later fields start.
    const std::optional<double> dataMin = flags & 16 ? std::optional(in.number()) : std::nullopt;
    const std::optional<double> dataMax = flags & 32 ? std::optional(in.number()) : std::nullopt;
    const std::optional<double> positiveMin = flags & 64 ? std::optional(in.number()) : std::nullopt;
    const double padding = in.number();
    // The text takes whatever remains, so it has to come after the last number.
    if (flags & 128) spec.customTicks = std::string(reinterpret_cast<const char*>(in.data), in.size);

    const auto r = AxisScale::resolve(spec, dataMin, dataMax, positiveMin, padding);
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi) || !std::isfinite(r.step) || !(r.lo < r.hi)) std::abort();
    if (r.labels.size() != r.major.size()) std::abort();
    for (double v : r.minor)
        if (!std::isfinite(v)) std::abort();
    // Custom ticks come from the input text, so neither the count cap nor the finite check on
    // major ticks is applied to them.
    if (!spec.customTicks) {
        if (r.major.size() > 2 * 2001) std::abort();
        for (double v : r.major)
            if (!std::isfinite(v)) std::abort();
    }
    if (r.minor.size() > 2 * 2003 * static_cast<std::size_t>(AxisScale::maxMinorCount)) std::abort();
    if (r.log && (r.exponent != 0 || r.step != 1)) std::abort();
    if (r.breakRange && !(r.lo < r.breakRange->lower && r.breakRange->upper < r.hi)) std::abort();
    return 0;
}
