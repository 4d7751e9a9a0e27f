// The plain-text form of a result table, used by reports, published worksheets and scripts.
#include "core/numerics/StatTable.hpp"

namespace lumetrax {

namespace {

std::string joined(const std::vector<std::string>& cells, char separator) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += separator;
        line += cells[i];
    }
    return line;
}

}  // namespace

std::string StatTable::text() const {
    std::string out = title;
    out += '\n';
    out += joined(header, '\t');
    for (const auto& row : rows) {
        out += '\n';
        out += joined(row, '\t');
    }
    for (const auto& note : notes) {
        out += '\n';
        out += note;
    }
    return out;
}

}  // namespace lumetrax
