// The conversions and default titles of top axes.
#include "core/model/AxisTransform.hpp"

namespace lumetrax {

namespace {
// The customary two-decimal value of hc in eV·nm; kept as is so that stored graphs label the same.
constexpr double kNmEV = 1239.84;
// Nanometres in one centimetre, so 1000 per centimetre becomes 10000000 / 1000 = 10000 nm.
constexpr double kNmPerWavenumber = 10000000;
// The same relation in micrometres: 1000 per centimetre becomes 10 µm, matching the 10000 nm
// above.
constexpr double kMicronPerWavenumber = 10000;
constexpr double kKelvinOffset = 273.15;
constexpr double kMinutesPerHour = 60;
}  // namespace

// A conversion added here needs its counterpart in inverse, otherwise values do not return to the
// X axis.
double forward(AxisTransform transform, double x) {
    switch (transform) {
        case AxisTransform::same:
            return x;
        case AxisTransform::nmToEV:
            // 500 nm gives 1239.84 / 500 = 2.47968 eV. Larger x gives smaller results, so the ends
            // of a positive range swap order.
            return kNmEV / x;
        case AxisTransform::wavenumberToNm:
            return kNmPerWavenumber / x;
        case AxisTransform::wavenumberToMicron:
            return kMicronPerWavenumber / x;
        case AxisTransform::celsiusToKelvin:
            return x + kKelvinOffset;
        case AxisTransform::kelvinToCelsius:
            return x - kKelvinOffset;
        case AxisTransform::minutesToHours:
            return x / kMinutesPerHour;
    }
    // Reached only by a value outside the named enumerators, which is then treated like same.
    return x;
}

// Undoes forward up to rounding: offsets change sign, the hour division becomes a multiplication,
// and reciprocals repeat unchanged, so 2.47968 eV leads back to 500 nm.
double inverse(AxisTransform transform, double x) {
    switch (transform) {
        case AxisTransform::same:
            return x;
        case AxisTransform::nmToEV:
            return kNmEV / x;
        case AxisTransform::wavenumberToNm:
            return kNmPerWavenumber / x;
        case AxisTransform::wavenumberToMicron:
            return kMicronPerWavenumber / x;
        case AxisTransform::celsiusToKelvin:
            return x - kKelvinOffset;
        case AxisTransform::kelvinToCelsius:
            return x + kKelvinOffset;
        case AxisTransform::minutesToHours:
            return x * kMinutesPerHour;
    }
    return x;
}

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them.
std::string_view defaultTitle(AxisTransform transform) {
    switch (transform) {
        case AxisTransform::same:
            return "";
        case AxisTransform::nmToEV:
            return "Energy (eV)";
        case AxisTransform::wavenumberToNm:
            return "Wavelength (nm)";
        case AxisTransform::wavenumberToMicron:
            // The doubled backslash is C++ escaping; the title itself holds \g(m)m.
            return "Wavelength (\\g(m)m)";
        case AxisTransform::celsiusToKelvin:
            return "T (K)";
        case AxisTransform::kelvinToCelsius:
            return "T (°C)";
        case AxisTransform::minutesToHours:
            return "Time (h)";
    }
    return "";
}

}  // namespace lumetrax
