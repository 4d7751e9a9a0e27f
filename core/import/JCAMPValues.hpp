// Shared by the JCAMP-DX reader's two files: the number scanner that also reads "?" as a missing
// value, for data lines, where a missing value must keep its place; and the line decoder that
// appends to one list of ordinates for the whole file, held to the room left under the file's
// point bound, so that the whole file decodes in bounded work and memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/import/JCAMPParser.hpp"

namespace lumetrax::JCAMPParser::detail {

// Appends every decimal number of the text to `out`; with `missingMarks`, each "?" appends NaN.
void scanValues(std::string_view text, bool missingMarks, std::vector<double>& out);

// A decoded line whose ordinates went to a shared list.
struct LineHead {
    double x = 0;
    std::size_t count = 0;
    bool endedWithDif = false;
};

// decodeLine appending the ordinates to `ys` and holding them to `limit`; `tooMany` is set when
// the line would pass it. A line that gives none leaves `ys` as it was.
std::optional<LineHead> decodeInto(std::string_view line, std::size_t limit, bool& tooMany, std::vector<double>& ys);

// Everything before the first "$$".
std::string_view withoutComment(std::string_view line);

}  // namespace lumetrax::JCAMPParser::detail
