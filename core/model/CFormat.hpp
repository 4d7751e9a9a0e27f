// Locale-proof number formatting: the output of C's printf in the "C" locale, whatever the
// process locale is (Qt sets it from the environment at start).
#pragma once

#include <string>
#include <string_view>

namespace lumetrax::CFormat {

// "%.<precision>g", "%.<precision>e" and "%.<precision>f".
std::string g(double value, int precision = 6);
std::string e(double value, int precision = 6);
std::string f(double value, int precision = 6);

// The shortest text that reads back to the same double.
std::string shortest(double value);

// One printf conversion of a double: "%[flags][width][.precision]{e,E,f,F,g,G}" with the flags
// '-', '+', ' ', '#', '0'. Text around the conversion is copied; "%%" is a percent sign.
// A malformed specification is returned unchanged.
std::string format(std::string_view specification, double value);

}  // namespace lumetrax::CFormat
