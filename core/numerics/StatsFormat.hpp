// The number texts of result tables and generated notes. Locale-proof: always a full stop,
// whatever the process locale says.
#pragma once

#include <string>

namespace lumetrax::Stats {

// A result-table number: "%.6g", or "%.5e" when non-zero and below 1e-4 or at least 1e6 in
// magnitude; "—" when not finite.
std::string fmt(double x);

// A p-value: "%.4f", or "%.3e" below 1e-4 (zero and negative values included); "—" when not finite.
std::string pFmt(double p);

// A number inside a generated description or note: the shortest text that reads back to the same
// double, whole numbers keeping one decimal ("5.0"), exponent form below 1e-4 and beyond 2^53 in
// magnitude ("1e-05", "1.5e+20"), and "nan", "inf", "-inf" for the non-finite values.
std::string numberText(double x);

}  // namespace lumetrax::Stats
