// Analysis, statistics and fit-function natives: running one analysis on a worksheet column,
// one statistics test on worksheet columns (its tables published unless the script says not),
// and listing the fit models a script may name. The actions run non-interactively: no sheet,
// report or alert opens, and the results come back to the script.
#include <string>

#include <QString>

#include "app/actions/SnapshotWork.hpp"
#include "app/actions/StatisticsRuns.hpp"
#include "app/dialogs/statistics/StatsView.hpp"
#include "app/libraries/FitFunctionLibrary.hpp"
#include "app/localization/L10n.hpp"
#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptAnalysisOptions.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptOptionReaders.hpp"
#include "app/scripting/ScriptResolvers.hpp"
#include "app/state/AnalysisRun.hpp"
#include "app/state/AppState.hpp"
#include "app/state/DataSource.hpp"
#include "app/state/StatsKind.hpp"
#include "app/state/StatsOptions.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/numerics/StatTable.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;
namespace Read = ScriptOptionReaders;

// Statistics over this many cells in all run as long work.
constexpr std::size_t longStatsCells = 200'000;

// The "graph" option: whether to draw, and the graph (and its plot of the column) a text names.
bool applyGraphOption(DataSource& source, const ScriptDict& options, const Project& project) {
    // Only a text value names a graph. A number is read as a yes or no, and a missing option or a
    // value of another type means no graph.
    const ScriptValue* value = Read::value(options, "graph");
    if (!value) return false;
    if (value->number()) return Read::boolean(options, "graph").value_or(false);
    const std::string* text = value->text();
    if (!text) return false;
    // The text may be an id or a name. The first graph in project order that matches either one
    // wins, so of two graphs sharing a name only the earlier can be reached by that name.
    for (const Graph& graph : project.graphs) {
        if (graph.id.string() != *text && graph.name != *text) continue;
        source.graphID = graph.id;
        // Compares with source.yColumnID, so the caller must fill that in first. Where the graph
        // has no plot of this column, plotID stays as it was and only the graph is set.
        for (const PlotSpec& plot : graph.plots)
            if (plot.yColumnID == source.yColumnID) {
                source.plotID = plot.id;
                break;
            }
        break;
    }
    // A text counts as a request to draw even when no graph matches it; source.graphID is then
    // left untouched.
    return true;
}

// Turns the script's arguments (analysis name, sheet, column, options) into a DataSource and
// parameters, runs them through the state and converts the finished run into a script value. Each
// argument error is thrown before runAnalysis is called.
Result analysis(const Args& args, AppState& state) {
    const auto name = ScriptArguments::str(args, 0);
    auto op = name ? enumFromString<AnalysisOp>(*name) : std::nullopt;
    if (!op) throw ScriptError("Unknown analysis");
    // A reference into the state's own project. All that is needed from it is copied into source
    // before runAnalysis, so nothing reads it once the run may have changed the project.
    const Worksheet& sheet = state.project().worksheets[ScriptResolvers::sheetIndex(arg(args, 1), state)];
    const std::size_t column = ScriptResolvers::columnIndex(sheet, arg(args, 2));
    const ScriptDict options = ScriptArguments::dict(args, 3);
    const AnalysisParameters params = ScriptAnalysisOptions::analysisParams(*op, options, state);

    DataSource source;
    source.worksheetID = sheet.id;
    source.yColumnID = sheet.columns[column].id;
    // X and error columns are optional: where the sheet pairs none with this column, the ids stay
    // unset.
    if (const auto x = sheet.xColumnIndex(column)) source.xColumnID = sheet.columns[*x].id;
    if (const auto error = sheet.errorColumnIndex(column)) source.errorColumnID = sheet.columns[*error].id;
    source.label = QString::fromStdString(sheet.name + " ▸ " + sheet.columns[column].shortName);
    const bool graph = applyGraphOption(source, options, state.project());

    const auto run = state.runAnalysis(*op, source, params, false, graph);
    if (!run) {
        // The state's own message tells the script more, so it comes first; the general text
        // covers a failed run that left none.
        if (const auto& error = state.lastAnalysisError()) throw ScriptError(error->toStdString());
        throw ScriptError("The analysis failed");
    }
    return ScriptAnalysisOptions::analysisResult(*run, state);
}

// Gives the script both the separate cells and the finished text of a table, so it can pick out a
// value or print the whole.
ScriptValue tableObject(const StatTable& table) {
    ScriptList header(table.header.begin(), table.header.end());
    ScriptList rows;
    // Each row becomes a list of its own and keeps its own length, even where that differs from
    // the header's.
    for (const auto& row : table.rows) rows.emplace_back(ScriptList(row.begin(), row.end()));
    ScriptList notes(table.notes.begin(), table.notes.end());
    return ScriptDict{{"title", table.title},
                      {"header", std::move(header)},
                      {"rows", std::move(rows)},
                      {"notes", std::move(notes)},
                      {"text", table.text()}};
}

// Resolves the sheet and columns to ids, reads the options, computes the tables directly or as
// long work depending on size, then publishes them if wanted and returns them as a list of
// objects.
Result stats(const Args& args, AppState& state) {
    const auto kindName = ScriptArguments::str(args, 0);
    const auto kind = kindName ? enumFromString<StatsKind>(*kindName) : std::nullopt;
    if (!kind) throw ScriptError("stats kind: descriptive, tTest, anova, correlation, normality");
    const Worksheet& sheet = state.project().worksheets[ScriptResolvers::sheetIndex(arg(args, 1), state)];
    std::vector<Uuid> columnIDs;
    // The ids keep the script's order, repeats included; twoWayAnova below gives the columns their
    // parts by position.
    for (const ScriptValue& ref : ScriptArguments::list(args, 2))
        columnIDs.push_back(sheet.columns[ScriptResolvers::columnIndex(sheet, ref)].id);
    const Uuid sheetID = sheet.id;

    const ScriptDict o = ScriptArguments::dict(args, 3);
    StatsOptions options;
    // Compared in lower case, so "Paired" and "oneSample" both match. With any other text or none,
    // the number of columns decides: one column gives a one-sample test, two or more a two-sample
    // test.
    const std::string test = UnicodeText::lowercased(Read::text(o, "test").value_or(""));
    if (test == "one" || test == "onesample")
        options.tMode = StatsOptions::TTestMode::oneSample;
    else if (test == "paired")
        options.tMode = StatsOptions::TTestMode::paired;
    else
        options.tMode =
            columnIDs.size() == 1 ? StatsOptions::TTestMode::oneSample : StatsOptions::TTestMode::twoSample;
    options.mu0 = Read::number(o, "mu").value_or(0);
    options.equalVariance = Read::boolean(o, "equalVariance").value_or(false);
    options.spearman = UnicodeText::lowercased(Read::text(o, "method").value_or("")) == "spearman";
    // The columns are taken in the order factorA, factorB, response. A fourth column gets no part
    // here, though it stays in columnIDs and counts towards the cells below.
    if (*kind == StatsKind::twoWayAnova) {
        if (columnIDs.size() < 3) throw ScriptError("twoWayAnova needs [factorA, factorB, response]");
        options.factorA = columnIDs[0];
        options.factorB = columnIDs[1];
        options.response = columnIDs[2];
        options.interaction = Read::boolean(o, "interaction").value_or(true);
    }

    // Counts rows, empty cells included, and a column listed twice counts twice. Two columns of
    // 100,000 rows reach the limit exactly and so already run as long work.
    std::size_t cells = 0;
    for (const Uuid& id : columnIDs)
        if (const Column* column = sheet.column(id)) cells += column->values.size();
    std::optional<std::vector<StatTable>> tables;
    if (cells < longStatsCells) {
        tables = state.runStats(*kind, sheetID, columnIDs, options);
    } else {
        // Natives run on the main thread: a test over long columns runs as long work, so that the
        // windows keep painting while the script waits for its answer.
        const Lang lang = state.language().resolved();
        // The lambda captures by value, so the work holds its own kind, ids and options, and it
        // reads the project passed to it instead of the sheet reference above.
        const StatsKind statsKind = *kind;
        auto computed = SnapshotWork::run(state, L10n::text(StatsView::titleKey(statsKind), lang) + QStringLiteral("\u2026"),
                                          [=](const Project& project) {
                                              return StatisticsRuns::tables(project, lang, statsKind, sheetID,
                                                                            columnIDs, options);
                                          });
        // A stopped run is reported apart from one that finished without tables, which the check
        // after both branches handles.
        if (!computed) throw ScriptError("Stopped");
        tables = std::move(*computed);
    }
    if (!tables) throw ScriptError("Not enough data for this test");
    // Publishing is on unless the option turns it off; the script gets the same tables either way.
    if (Read::boolean(o, "sheet").value_or(true))
        state.publishTables(*tables, "Stats", sheetID, QString::fromStdString(*kindName), false);
    ScriptList list;
    for (const StatTable& table : *tables) list.push_back(tableObject(table));
    return list;
}

ScriptValue functionObject(const CustomFitFunction& function) {
    const auto names = function.parameterNames();
    return ScriptDict{{"name", function.name},
                      {"category", function.category},
                      {"formula", function.formula},
                      {"parameters", ScriptList(names.begin(), names.end())}};
}

}  // namespace

// Pairs the names scripts call with the functions above. Each takes the raw arguments and the
// state, and reports failure by throwing ScriptError.
std::vector<ScriptEngine::Native> analyses() {
    return {
        {"analysis", analysis},
        {"stats", stats},
        {"fitFunctions",
         [](const Args&, AppState& state) -> Result {
             ScriptList list;
             // The library's functions come first, then the user's own. Nothing is merged, so a
             // name found in both appears twice.
             for (const CustomFitFunction& function : CustomFitFunction::library())
                 list.push_back(functionObject(function));
             for (const CustomFitFunction& function : state.fitLibrary().userFunctions())
                 list.push_back(functionObject(function));
             return list;
         }},
    };
}

}  // namespace lumetrax::NativeGroups
