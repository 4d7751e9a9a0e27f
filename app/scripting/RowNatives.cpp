// Row and worksheet operation natives: masking listed rows or the rows where a condition holds,
// sorting a worksheet, extracting rows into a new worksheet and gridding XYZ columns into a
// matrix.
#include <cmath>
#include <set>
#include <string>

#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptResolvers.hpp"
#include "app/state/AppState.hpp"
#include "core/model/ColumnFormula.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;

// Most grid nodes toMatrix takes along one axis: a larger grid only exhausts memory.
constexpr int maxGridNodes = 1000;

// A flag: a number (booleans arrive as 1 or 0), non-zero meaning true; anything else the default.
bool flag(const Args& args, std::size_t i, bool fallback) {
    const auto& value = arg(args, i);
    const double* number = value ? value->number() : nullptr;
    if (!number) return fallback;
    // NaN compares unequal to 0, so without the second test it would count as true.
    return *number != 0 && !std::isnan(*number);
}

// The integer part of a finite number within the 64-bit range; none for NaN, infinities and
// numbers beyond it, which no conversion may meet.
std::optional<std::int64_t> integerPart(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // The bound sits just under the 64-bit limit of about 9.223e18, so the cast below is defined
    // and mask can still subtract 1 from the result without overflow.
    if (whole < -9.2e18 || whole > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// A grid node count option: the integer part of a number; the default when absent or unusable.
int nodeCount(const ScriptDict& options, const char* key) {
    constexpr int fallback = 60;
    const auto found = options.find(key);
    if (found == options.end()) return fallback;
    const double* number = found->second.number();
    if (!number) return fallback;
    const auto whole = integerPart(*number);
    if (!whole) return fallback;
    // The limit is tested on the 64-bit value, before the cast to int could cut it: 1000 passes,
    // 1001 throws, and 10.9 has already become 10.
    if (*whole > maxGridNodes)
        throw ScriptError("toMatrix takes at most " + std::to_string(maxGridNodes) + " grid nodes along X and along Y (" +
                          key + " is " + std::to_string(*whole) + ")");
    // Below 2 the gridder makes nothing, which the call reports.
    return static_cast<int>(std::max<std::int64_t>(*whole, -1));
}

// Picks the gridding method from the "method" option, ignoring case. A missing option, a value
// that is not text and an unknown name all end in triangulation, without an error.
Gridding griddingMethod(const ScriptDict& options) {
    const auto found = options.find("method");
    const std::string* text = found == options.end() ? nullptr : found->second.text();
    const std::string method = text ? UnicodeText::lowercased(*text) : std::string();
    if (method == "regular") return Gridding::regular;
    if (method == "average" || method == "bin") return Gridding::binAverage;
    if (method == "idw" || method == "inversedistance") return Gridding::inverseDistance;
    return Gridding::triangulation;
}

// Picks the plot for the new matrix from the "plot" option, ignoring case. An unknown name gives
// none, just as a missing option does.
std::optional<PlotKind> plotKind(const ScriptDict& options) {
    const auto found = options.find("plot");
    const std::string* text = found == options.end() ? nullptr : found->second.text();
    const std::string kind = text ? UnicodeText::lowercased(*text) : std::string();
    if (kind == "surface") return PlotKind::surface3D;
    if (kind == "bars" || kind == "bar3d") return PlotKind::bar3D;
    if (kind == "heatmap" || kind == "contour") return PlotKind::heatmap;
    return std::nullopt;
}

}  // namespace

// Each entry pairs a native's name with a lambda that first resolves its sheet and column
// arguments and then changes the state. Failures reach the script as a ScriptError; natives with
// nothing to report return no value.
std::vector<ScriptEngine::Native> row() {
    return {
        {"mask",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             // Sheet and column are kept as indexes and used again inside the update below, so
             // nothing between here and there may reorder worksheets or columns.
             const std::size_t column = ScriptResolvers::columnIndex(state.project().worksheets[sheet], arg(args, 1));
             std::vector<std::int64_t> positions;
             for (const ScriptValue& item : ScriptArguments::list(args, 2)) {
                 const double* number = item.number();
                 if (!number) continue;
                 // Scripts count rows from 1 and the mask counts from 0: 3 becomes position 2, and
                 // 3.7 does too. Items that are not usable numbers are skipped and do not fail the
                 // call.
                 if (const auto row = integerPart(*number)) positions.push_back(*row - 1);
             }
             const bool unmask = flag(args, 3, false);
             const Column& current = state.project().worksheets[sheet].columns[column];
             // Starting from the rows already masked makes the call add to the mask or take from
             // it, not replace it. The set also sorts and drops duplicates: with positions 1 and 4
             // masked, the list [3, 5, 3] gives 1, 2, 4.
             std::set<std::int64_t> masked;
             if (current.masked) masked.insert(current.masked->begin(), current.masked->end());
             if (unmask) {
                 // Erasing a position that is not in the set does nothing, so negative or unmasked
                 // rows need no check here.
                 for (std::int64_t position : positions) masked.erase(position);
             } else {
                 // Row 0 and negative rows give a position below zero and are dropped.
                 for (std::int64_t position : positions)
                     if (position >= 0) masked.insert(position);
             }
             // The new mask is complete before the update starts, so the lambda works from the set
             // alone and no longer reads the column through the earlier reference.
             state.updateProject([&](Project& project) {
                 Column& edited = project.worksheets[sheet].columns[column];
                 // An empty mask is stored as no mask at all, which leaves one form for "nothing
                 // masked" after this call.
                 if (masked.empty())
                     edited.masked.reset();
                 else
                     edited.masked = std::vector<std::int64_t>(masked.begin(), masked.end());
             });
             markDirty(state);
             return std::nullopt;
         }},
        {"maskWhere",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             const Worksheet& worksheet = state.project().worksheets[sheet];
             // The ids are copied out of the worksheet, and AppState is given these instead of
             // indexes or references into the project it is about to change.
             const Uuid columnID = worksheet.columns[ScriptResolvers::columnIndex(worksheet, arg(args, 1))].id;
             const Uuid sheetID = worksheet.id;
             // A missing or non-text condition becomes the constant "0" here, while extract falls
             // back to "1".
             const std::string condition = ScriptArguments::str(args, 2).value_or("0");
             // maskRows hands its error back as a value, so it has to be turned into an exception
             // for the script to see it. The fourth argument is the same flag as in mask and
             // defaults to false.
             if (const auto error =
                     state.maskRows(sheetID, columnID, QString::fromStdString(condition), flag(args, 3, false)))
                 throw ScriptError("Condition error: " + error->toStdString());
             return std::nullopt;
         }},
        {"sortSheet",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             const Worksheet& worksheet = state.project().worksheets[sheet];
             const Uuid columnID = worksheet.columns[ScriptResolvers::columnIndex(worksheet, arg(args, 1))].id;
             const Uuid sheetID = worksheet.id;
             // The direction flag defaults to true when the third argument is missing or not a
             // number.
             state.sortWorksheet(sheetID, columnID, flag(args, 2, true));
             return std::nullopt;
         }},
        {"extract",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             const Worksheet& source = state.project().worksheets[sheet];
             const std::string condition = ScriptArguments::str(args, 1).value_or("1");
             // The name is chosen before the new sheet joins the project, so it is checked against
             // the existing sheets only.
             const std::string name = state.project().uniqueWorksheetName(source.name + "_");
             // Declared outside the try block because the sheet is still needed after it. Only a
             // ParseError is translated for the script; other exceptions pass through unchanged.
             Worksheet extracted;
             try {
                 extracted = source.filtered(condition, name);
             } catch (const ColumnFormula::ParseError& error) {
                 throw ScriptError(error.what());
             }
             // The id must be read before the sheet is moved into the project, since the
             // moved-from object is not to be relied on afterwards.
             const Uuid id = extracted.id;
             state.updateProject([&](Project& project) { project.worksheets.push_back(std::move(extracted)); });
             markDirty(state);
             return id.string();
         }},
        {"toMatrix",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             const ScriptList references = ScriptArguments::list(args, 1);
             // A missing argument or one that is not a list reads as an empty list, so this test
             // catches those cases as well as a wrong count.
             if (references.size() != 3) throw ScriptError("toMatrix needs [x, y, z] columns");
             const Worksheet& worksheet = state.project().worksheets[sheet];
             Uuid ids[3];
             // The order of the references is what tells the columns apart: the first is X, the
             // second Y and the third Z.
             for (std::size_t i = 0; i < 3; ++i)
                 ids[i] = worksheet.columns[ScriptResolvers::columnIndex(worksheet, references[i])].id;
             const Uuid sheetID = worksheet.id;
             // Without an options object the dictionary is empty, which means triangulation on a
             // 60 by 60 grid with no plot kind.
             const ScriptDict options = ScriptArguments::dict(args, 2);
             const Gridding method = griddingMethod(options);
             const int nx = nodeCount(options, "nx");
             const int ny = nodeCount(options, "ny");
             const auto matrix =
                 state.xyzToMatrix(sheetID, ids[0], ids[1], ids[2], method, nx, ny, plotKind(options));
             // Too small a node count ends up here: nx of 1 is passed on as 1, and -500 as -1.
             if (!matrix) throw ScriptError("Gridding failed");
             return matrix->string();
         }},
    };
}

}  // namespace lumetrax::NativeGroups
