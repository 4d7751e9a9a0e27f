// L10nRow: one row of an interface string table, the English text (the key) and its
// Simplified Chinese and Japanese texts, as UTF-8 constants compiled into the program.
#pragma once

namespace lumetrax {

struct L10nRow {
    const char* english;
    const char* chinese;
    const char* japanese;
};

}  // namespace lumetrax
