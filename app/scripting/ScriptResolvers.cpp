// ScriptResolvers: worksheet, column and graph look-ups for native bodies.
#include "app/scripting/ScriptResolvers.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "app/scripting/ScriptError.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::ScriptResolvers {

namespace {

// Turns what a script passes to name a worksheet, column or graph into a position in the project's
// vectors. Each resolver tries its kinds of match from the most specific to the loosest, returns
// at the first hit, and throws a ScriptError once nothing fits. An absent argument, or one that is
// not a text, sends the worksheet and graph resolvers to the current selection or active graph,
// while a column must always be given. Nothing here changes the project or keeps state between
// calls.
const std::string* textOf(const std::optional<ScriptValue>& value) {
    return value ? value->text() : nullptr;
}

// Scans from the front, so among duplicates the lowest position wins; an empty list gives nothing.
template <class Item, class Matches>
std::optional<std::size_t> firstWhere(const std::vector<Item>& items, Matches&& matches) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (matches(items[i])) return i;
    return std::nullopt;
}

// The column number as the error text shows it. A number that is not finite or lies beyond the
// integers is shown as JavaScript would write it; either way no such column exists.
std::string columnNumberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    // The bound lies just under the long long limit of about 9.22e18, so the cast stays defined.
    // Going through an integer also drops the sign of negative zero: -0.5, cut to -0, is shown as
    // 0.
    if (std::abs(n) < 9.2e18) return std::to_string(static_cast<long long>(n));
    return CFormat::f(n, 0);
}

}  // namespace

std::size_t sheetIndex(const std::optional<ScriptValue>& value, const AppState& state) {
    const auto& sheets = state.project().worksheets;
    if (const std::string* text = textOf(value)) {
        // A text that reads as a UUID but belongs to no worksheet falls through and is still tried
        // as a name.
        if (auto id = Uuid::parse(*text))
            if (auto index = state.project().worksheetIndex(*id)) return *index;
        // The exact pass must come first: with sheets "Data" and "data", the text "data" gives
        // position 1, where the pass below would give 0.
        if (auto index = firstWhere(sheets, [&](const Worksheet& w) { return w.name == *text; })) return *index;
        const std::string lower = UnicodeText::lowercased(*text);
        if (auto index =
                firstWhere(sheets, [&](const Worksheet& w) { return UnicodeText::lowercased(w.name) == lower; }))
            return *index;
        throw ScriptError("No worksheet “" + *text + "”");
    }
    // A number lands here too and is not taken as a position. A selection of another kind, or of a
    // worksheet no longer in the project, falls through to the last sheet.
    if (const auto& selection = state.selection())
        if (const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection))
            if (auto index = state.project().worksheetIndex(sheet->id)) return *index;
    if (!sheets.empty()) return sheets.size() - 1;
    throw ScriptError("There is no worksheet");
}

std::size_t columnIndex(const Worksheet& worksheet, const std::optional<ScriptValue>& value) {
    static const std::string giveAColumn = "Give a column as its name (\"B\") or number (2)";
    if (!value) throw ScriptError(giveAColumn);
    const auto& columns = worksheet.columns;
    if (const double* number = value->number()) {
        const double n = std::trunc(*number);  // NaN and infinities stay as they are and match no column
        // The range is tested before the cast, so NaN and huge values never reach it. 2.9 is cut
        // to 2 and gives position 1; 0.5 is cut to 0 and fails.
        if (n >= 1 && n <= static_cast<double>(columns.size())) return static_cast<std::size_t>(n) - 1;
        throw ScriptError("Column " + columnNumberText(n) + " does not exist in “" + worksheet.name + "”");
    }
    const std::string* text = value->text();
    if (!text) throw ScriptError(giveAColumn);
    // Short names go first, so "b" finds the column with short name B even if an earlier column
    // has the long name "b".
    const std::string upper = UnicodeText::uppercased(*text);
    if (auto index =
            firstWhere(columns, [&](const Column& c) { return UnicodeText::uppercased(c.shortName) == upper; }))
        return *index;
    if (auto index = firstWhere(columns, [&](const Column& c) { return c.longName == *text; })) return *index;
    const std::string lower = UnicodeText::lowercased(*text);
    if (auto index = firstWhere(columns, [&](const Column& c) { return UnicodeText::lowercased(c.longName) == lower; }))
        return *index;
    if (auto index = firstWhere(columns, [&](const Column& c) { return c.comments == *text; })) return *index;
    throw ScriptError("No column “" + *text + "” in “" + worksheet.name + "”");
}

std::size_t graphIndex(const std::optional<ScriptValue>& value, const AppState& state) {
    const auto& graphs = state.project().graphs;
    if (const std::string* text = textOf(value)) {
        if (auto id = Uuid::parse(*text))
            if (auto index = state.project().graphIndex(*id)) return *index;
        // Unlike worksheets, graphs get no exact pass: with "Fit" before "fit", the text "fit"
        // gives the first.
        const std::string lower = UnicodeText::lowercased(*text);
        if (auto index = firstWhere(graphs, [&](const Graph& g) { return UnicodeText::lowercased(g.name) == lower; }))
            return *index;
        throw ScriptError("No graph “" + *text + "”");
    }
    // There is no fallback to the last graph: without an active one the script gets the error.
    if (auto id = state.activeGraphID())
        if (auto index = state.project().graphIndex(*id)) return *index;
    throw ScriptError("There is no graph");
}

// The reference points into the project's own list, so it must not be held across a change to the
// graphs.
const Graph& graphAt(const AppState& state, const std::optional<ScriptValue>& value) {
    return state.project().graphs[graphIndex(value, state)];
}

}  // namespace lumetrax::ScriptResolvers
