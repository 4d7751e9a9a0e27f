// JournalPreset: the fixed figure sizes of seven journal formats, and the graph restyled to one
// of them (its page size, "Arial" 8 pt, line widths capped at 1 and symbol sizes at 4.5). The
// Plot menu, the graph page editor and the page-layout inspector offer the same table.
#pragma once

#include <string>
#include <vector>

#include "core/model/Graph.hpp"

namespace lumetrax {

struct JournalPreset {
    std::string id;
    std::string publisher;
    // The English interface text of the column width; shown through the localisation look-up.
    std::string columnKey;
    double widthCM = 0;
    double heightCM = 0;

    // The seven presets in menu order.
    static const std::vector<JournalPreset>& all();

    // The graph at this size with the journal styling; nothing else changes.
    Graph applied(const Graph& graph) const;

    friend bool operator==(const JournalPreset&, const JournalPreset&) = default;
};

}  // namespace lumetrax
