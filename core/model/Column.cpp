// Column accessors and JSON coding.
#include "core/model/Column.hpp"

#include <algorithm>

namespace lumetrax {

// The tags are indexed by the enumerator's number, so their order must follow ColumnRole: yError
// is 2 and gives "yEr", while xError comes last.
std::string_view columnRoleTag(ColumnRole role) {
    static constexpr std::array<std::string_view, 6> tags{"X", "Y", "yEr", "L", "N", "xEr"};
    return tags[static_cast<std::size_t>(role)];
}

// Leaves texts, formula, formulaAuto and masked as none; fromJSON fills them in afterwards.
Column::Column(Uuid id, std::string shortName, std::string longName, std::string units, std::string comments,
               ColumnRole role, Cells values)
    : id(id),
      shortName(std::move(shortName)),
      longName(std::move(longName)),
      units(std::move(units)),
      comments(std::move(comments)),
      role(role),
      values(std::move(values)) {}

// Points into the column's own cell without copying, so the pointer must not outlive a change to
// texts. A cell holding an empty string still gives a non-null pointer.
const std::string* Column::textPointer(std::size_t row) const {
    if (!texts || row >= texts->size()) return nullptr;
    const auto& cell = (*texts)[row];
    return cell ? &*cell : nullptr;
}

std::optional<std::string> Column::text(std::size_t row) const {
    if (const std::string* t = textPointer(row)) return *t;
    return std::nullopt;
}

// Searches the list from the front, so masked needs no particular order; the cost grows with its
// length.
bool Column::isMasked(std::int64_t row) const {
    return masked && std::find(masked->begin(), masked->end(), row) != masked->end();
}

const std::string& Column::displayName() const { return longName.empty() ? shortName : longName; }

// Falls back from comments to the long name and then, through displayName, to the short name.
const std::string& Column::legendText() const {
    if (!comments.empty()) return comments;
    return displayName();
}

// "Time" with units "s" gives "Time (s)".
std::string Column::axisTitle() const {
    std::string title = displayName();
    if (!units.empty()) title += " (" + units + ")";
    return title;
}

static bool hasNonEmptyText(const std::optional<TextCells>& texts) {
    if (!texts) return false;
    return texts->anyOf([](const auto& t) { return t && !t->empty(); });
}

// Tests presence, not the number itself, so a stored NaN counts as filled.
static bool allValuesEmpty(const Cells& values) {
    return !values.anyOf([](const auto& v) { return v.has_value(); });
}

bool Column::isEmpty() const { return allValuesEmpty(values) && !hasNonEmptyText(texts); }

// A column holding both a number and a text is neither text nor empty.
bool Column::isText() const { return hasNonEmptyText(texts) && allValuesEmpty(values); }

Column Column::fromJSON(const Json& json) {
    using namespace Coding;
    // Four neighbouring arguments are strings, so swapping two would still compile but mix up the
    // fields.
    Column c(required<Uuid>(json, "id"), required<std::string>(json, "shortName"),
             required<std::string>(json, "longName"), required<std::string>(json, "units"),
             required<std::string>(json, "comments"), required<ColumnRole>(json, "role"),
             required<Cells>(json, "values"));
    c.texts = optional<TextCells>(json, "texts");
    c.formula = optional<std::string>(json, "formula");
    c.formulaAuto = optional<bool>(json, "formulaAuto");
    c.masked = optional<std::vector<std::int64_t>>(json, "masked");
    return c;
}

Json Column::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    // The keys must stay the same as those fromJSON reads.
    put(json, "id", id);
    put(json, "shortName", shortName);
    put(json, "longName", longName);
    put(json, "units", units);
    put(json, "comments", comments);
    put(json, "role", role);
    put(json, "values", values);
    putOptional(json, "texts", texts);
    putOptional(json, "formula", formula);
    putOptional(json, "formulaAuto", formulaAuto);
    putOptional(json, "masked", masked);
    return json;
}

}  // namespace lumetrax
