// ExportFormat: the file formats a graph or page is exported to, with their file extension and
// whether they keep vector drawing. The text is the case name, through the one table below.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class ExportFormat { pdf, svg, png, tiff };

template <>
struct EnumStrings<ExportFormat> {
    static constexpr std::array<std::string_view, 4> names{"pdf", "svg", "png", "tiff"};
};

// The text itself, except "tif" for TIFF: the three-letter form is what other programs expect.
constexpr std::string_view fileExtension(ExportFormat format) {
    return format == ExportFormat::tiff ? std::string_view("tif") : enumString(format);
}

constexpr bool isVector(ExportFormat format) {
    return format == ExportFormat::pdf || format == ExportFormat::svg;
}

}  // namespace lumetrax
