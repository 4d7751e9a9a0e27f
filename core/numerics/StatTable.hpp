// The common form of every statistics and fit result table: a title, a header row, rows of
// already formatted cells and free notes, with its plain-text form.
#pragma once

#include <string>
#include <vector>

namespace lumetrax {

struct StatTable {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // cells formatted by Stats::fmt / Stats::pFmt
    std::vector<std::string> notes = {};

    // Title, tab-joined header, tab-joined rows and the notes, one per line, joined by line feeds
    // with none after the last. Cells are neither aligned nor escaped; rows may be ragged.
    std::string text() const;
};

}  // namespace lumetrax
