// Worksheet and column editing actions of AppState: new and deleted worksheets, added, deleted
// and re-roled columns, typed cells, formula-filled columns and cleared formulas.
#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/NamedCommand.hpp"
#include "app/state/ScopedFlag.hpp"
#include "app/state/TrimBlanks.hpp"
#include "core/analysis/Recalculator.hpp"
#include "core/model/CSVNumber.hpp"
#include "core/model/ColumnFormula.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// Grid rows 0, 1 and 2 show a column's long name, units and comments; data rows follow.
constexpr std::int64_t headerRows = 3;

// Applies the change to a copy of the document and writes the copy only when it differs: an
// action that finds nothing to change records no undo step and leaves the document clean.
template <class Change>
bool changeDocument(AppState& state, Change&& change) {
    Project edited = state.project();
    change(edited);
    if (UndoHistory::sameContent(state.project(), edited)) return false;
    state.setProject(std::move(edited));
    return true;
}

// The first column with the UUID in the worksheet; none when either is missing.
Column* findColumn(Project& project, const Uuid& worksheetID, const Uuid& columnID) {
    const auto sheet = project.worksheetIndex(worksheetID);
    if (!sheet) return nullptr;
    Worksheet& worksheet = project.worksheets[*sheet];
    const auto column = worksheet.columnIndex(columnID);
    return column ? &worksheet.columns[*column] : nullptr;
}

}  // namespace

Uuid AppState::newWorksheet() {
    // Base names of new items are not translated.
    Worksheet sheet = Worksheet::empty(project_.uniqueWorksheetName("Book"));
    const Uuid id = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });
    setSelection(sidebar::Worksheet{id});
    setIsDirty(true);
    return id;
}

void AppState::deleteWorksheet(const Uuid& id) {
    if (!project_.worksheetIndex(id)) return;
    if (selection_ == std::optional<SidebarItem>(sidebar::Worksheet{id})) setSelection(std::nullopt);
    updateProject([&](Project& p) {
        std::erase_if(p.worksheets, [&](const Worksheet& w) { return w.id == id; });
        // Graphs left without plots stay, as do page layouts showing them.
        for (Graph& graph : p.graphs)
            std::erase_if(graph.plots, [&](const PlotSpec& plot) { return plot.worksheetID == id; });
    });
    pruneOperations();
    setIsDirty(true);
}

void AppState::addColumn(const Uuid& worksheetID, ColumnRole role) {
    const auto index = project_.worksheetIndex(worksheetID);
    if (!index) return;
    updateProject([&](Project& p) { p.worksheets[*index].appendColumn(role, "", "", Cells{}); });
    setIsDirty(true);
}

void AppState::deleteSelectedColumns(const Uuid& worksheetID) {
    const NamedCommand named(*this, "Delete Selected Columns");
    const auto index = project_.worksheetIndex(worksheetID);
    if (!index || selectedColumnIDs_.empty()) return;
    const std::set<Uuid> removed(selectedColumnIDs_.begin(), selectedColumnIDs_.end());
    const auto isRemoved = [&](const std::optional<Uuid>& id) { return id && removed.contains(*id); };
    const bool changed = changeDocument(*this, [&](Project& p) {
        std::erase_if(p.worksheets[*index].columns, [&](const Column& c) { return removed.contains(c.id); });
        for (Graph& graph : p.graphs) {
            // A plot without its Y column is gone; without its X column it runs over row numbers,
            // without its error column it loses its error bars.
            std::erase_if(graph.plots, [&](const PlotSpec& plot) { return removed.contains(plot.yColumnID); });
            for (PlotSpec& plot : graph.plots) {
                if (isRemoved(plot.xColumnID)) plot.xColumnID.reset();
                if (isRemoved(plot.errorColumnID)) plot.errorColumnID.reset();
            }
        }
    });
    setSelectedColumnIDs({});
    pruneOperations();
    if (changed) setIsDirty(true);
}

void AppState::setRoleOfSelectedColumns(ColumnRole role) {
    if (!selection_) return;
    const auto* selected = std::get_if<sidebar::Worksheet>(&*selection_);
    if (!selected) return;
    const auto index = project_.worksheetIndex(selected->id);
    if (!index || selectedColumnIDs_.empty()) return;
    const bool changed = changeDocument(*this, [&](Project& p) {
        Worksheet& sheet = p.worksheets[*index];
        // Selected columns of other worksheets are passed over.
        for (const Uuid& id : selectedColumnIDs_)
            if (const auto column = sheet.columnIndex(id)) sheet.columns[*column].role = role;
    });
    if (changed) setIsDirty(true);
}

void AppState::editCell(const Uuid& worksheetID, std::int64_t row, std::int64_t column, const QString& text) {
    const auto index = project_.worksheetIndex(worksheetID);
    if (!index || row < 0 || column < 0) return;
    const Worksheet& sheet = project_.worksheets[*index];
    if (column >= static_cast<std::int64_t>(sheet.columns.size())) return;
    const Column& target = sheet.columns[static_cast<std::size_t>(column)];
    const auto col = static_cast<std::size_t>(column);

    if (row < headerRows) {
        // Names, units and comments are taken exactly as typed, blanks included.
        std::string Column::*field = row == 0 ? &Column::longName : row == 1 ? &Column::units : &Column::comments;
        std::string typed = text.toStdString();
        if (target.*field == typed) return;
        updateProject([&](Project& p) { p.worksheets[*index].columns[col].*field = std::move(typed); });
        setIsDirty(true);
        return;
    }

    const auto dataRow = static_cast<std::size_t>(row - headerRows);
    const std::string entry = trimBlanks(text).toStdString();
    // The first word typed into an empty X column makes it a text column; in an empty Y column a
    // word is refused like any other non-number.
    const bool textCell =
        target.isText() || target.role == ColumnRole::label ||
        (target.isEmpty() && !entry.empty() && !CSVParser::number(entry, false) && target.role == ColumnRole::x);
    try {
        if (textCell) {
            TextCells texts = target.texts ? *target.texts : TextCells{};
            std::optional<std::string> cell;
            if (!entry.empty()) cell = entry;
            if ((dataRow < texts.size() ? texts[dataRow] : std::nullopt) == cell) return;
            texts.set(dataRow, std::move(cell));
            trimEmptyTail(texts);
            // An emptied list stays a list: the column remains a text column.
            updateProject([&](Project& p) { p.worksheets[*index].columns[col].texts = std::move(texts); });
        } else {
            std::optional<double> value;
            if (!entry.empty()) {
                value = CSVParser::number(entry, false);
                if (!value) {
                    prompter_->beep();
                    return;
                }
            }
            if (sheet.value(static_cast<std::int64_t>(dataRow), column) == value) return;
            updateProject([&](Project& p) {
                p.worksheets[*index].setValue(value, static_cast<std::int64_t>(dataRow), column);
            });
        }
    } catch (const std::bad_alloc&) {
        // A row too far out for memory: the document stays as it was, as for a refused entry.
        prompter_->beep();
        return;
    } catch (const std::length_error&) {
        prompter_->beep();
        return;
    }
    setIsDirty(true);
}

namespace {

// The three writes of a formula fill, each of which the state recalculates on its own, so that the
// columns reading the changed one follow it: values first, then the formula, then the notes.
struct FormulaFill {
    std::size_t sheet = 0;
    std::optional<Uuid> target;  // an existing column of the sheet, else a new one is appended
    std::string formula;
    std::string longName;
    std::string units;
    ColumnRole role = ColumnRole::y;
    bool automatic = false;

    std::string noteLine() const { return (longName.empty() ? std::string("?") : longName) + " = " + formula; }

    // Fills the target, or appends the column and makes it the target.
    void writeValues(Project& p, std::vector<std::optional<double>> results) {
        Worksheet& worksheet = p.worksheets[sheet];
        if (target) {
            Column& column = worksheet.columns[*worksheet.columnIndex(*target)];
            column.values = Cells::reusing(column.values, std::move(results));
            if (!longName.empty()) column.longName = longName;
            if (!units.empty()) column.units = units;
        } else {
            target = worksheet.appendColumn(role, longName, units, Cells(std::move(results)));
        }
    }

    void writeFormula(Project& p) const {
        Worksheet& worksheet = p.worksheets[sheet];
        Column& column = worksheet.columns[*worksheet.columnIndex(*target)];
        // A formula that is not recomputed is not kept, and false is never stored.
        column.formula = automatic ? std::optional<std::string>(formula) : std::nullopt;
        column.formulaAuto = automatic ? std::optional<bool>(true) : std::nullopt;
    }

    void writeNotes(Project& p) const {
        std::string& notes = p.worksheets[sheet].notes;
        notes = notes.empty() ? noteLine() : notes + "\n" + noteLine();
    }
};

// The message of a formula that could not be evaluated, or whose evaluation failed otherwise
// (out of memory among others).
FormulaResult formulaFailure(const std::exception_ptr& error, Lang lang) {
    try {
        std::rethrow_exception(error);
    } catch (const ColumnFormula::ParseError& e) {
        return formula_result::Failure{QString::fromStdString(e.description())};
    } catch (const TaskControl::Cancelled&) {
        throw;
    } catch (...) {
        return formula_result::Failure{LongTask::failureReason(error, lang)};
    }
}

// Rows above which a formula fill is evaluated as long work. A formula evaluates some 10^7 rows a
// second in an optimised build: below this the pause is a few milliseconds, and the recalculation
// after an edit draws its line at the same size.
constexpr std::size_t inPlaceFormulaRows = 50'000;

}  // namespace

AppState::FormulaResult AppState::setColumnValues(const Uuid& worksheetID, const std::optional<Uuid>& target,
                                                  const QString& formula, const QString& longName, const QString& units,
                                                  ColumnRole role, bool automatic) {
    const auto located = [&]() -> std::optional<FormulaFill> {
        const auto index = project_.worksheetIndex(worksheetID);
        if (!index) return std::nullopt;
        FormulaFill fill{.sheet = *index,
                         .target = std::nullopt,
                         .formula = formula.toStdString(),
                         .longName = longName.toStdString(),
                         .units = units.toStdString(),
                         .role = role,
                         .automatic = automatic};
        if (target && project_.worksheets[*index].columnIndex(*target)) fill.target = target;
        return fill;
    };
    std::optional<FormulaFill> fill = located();
    if (!fill) return formula_result::Failure{QStringLiteral("no worksheet")};

    // Inside other long work, or a run that holds the undo step open (a batch), the fill stays in
    // place as part of that work.
    const bool inPlace = project_.worksheets[fill->sheet].rowCount() <= inPlaceFormulaRows || LongTask::isRunning() ||
                         history_.turnGroupHeld() || isPostProcessing_;
    if (!inPlace) {
        // The whole action on a worker: the values, and the document after the three writes with
        // the recalculation each of them sets off, as the in-place fill below makes it. Nothing is
        // written before the work is over, so a cancel leaves everything as it was.
        struct Filled {
            Project project;
            std::int64_t rows = 0;
            std::exception_ptr failure;
        };
        const Project snapshot = project_;
        std::optional<Filled> filled = LongTask::run(
            *this, L10n::text(QStringLiteral("Set Column Values\u2026"), language_.resolved()),
            [snapshot, work = *fill]() mutable {
                Filled done;
                try {
                    std::vector<std::optional<double>> results = snapshot.worksheets[work.sheet].evaluate(work.formula);
                    done.rows =
                        std::count_if(results.begin(), results.end(), [](const auto& v) { return v.has_value(); });
                    Project before = snapshot;
                    Project after = before;
                    const auto recalculated = [&] {
                        if (std::optional<Project> updated = Recalculator::update(before, after))
                            after = std::move(*updated);
                        before = after;
                    };
                    work.writeValues(after, std::move(results));
                    recalculated();
                    work.writeFormula(after);
                    recalculated();
                    work.writeNotes(after);
                    recalculated();
                    done.project = std::move(after);
                } catch (const TaskControl::Cancelled&) {
                    throw;
                } catch (...) {
                    // Held until the document is known to be the one the work saw.
                    done.failure = std::current_exception();
                }
                return done;
            });
        // Cancelled by the user: nothing written.
        if (!filled) return formula_result::Cancelled{};
        if (UndoHistory::sameContent(snapshot, project_)) {
            if (filled->failure) return formulaFailure(filled->failure, language_.resolved());
            {
                // Recalculated already, on the worker: the write is recorded as one step, as the three
                // writes of the in-place fill would be, and not recomputed.
                ScopedFlag recalculated(isPostProcessing_);
                setProject(std::move(filled->project));
            }
            setIsDirty(true);
            return formula_result::Success{filled->rows};
        }
        // A running script's natives still write while the work runs: the fill is made again, in
        // place, on the document as it is now.
        fill = located();
        if (!fill) return formula_result::Failure{QStringLiteral("no worksheet")};
    }

    std::vector<std::optional<double>> results;
    try {
        results = project_.worksheets[fill->sheet].evaluate(fill->formula);
    } catch (...) {
        return formulaFailure(std::current_exception(), language_.resolved());
    }
    const auto rows = std::count_if(results.begin(), results.end(), [](const auto& v) { return v.has_value(); });
    updateProject([&](Project& p) { fill->writeValues(p, std::move(results)); });
    updateProject([&](Project& p) { fill->writeFormula(p); });
    updateProject([&](Project& p) { fill->writeNotes(p); });
    setIsDirty(true);
    return formula_result::Success{rows};
}

void AppState::clearFormula(const Uuid& worksheetID, const Uuid& columnID) {
    const bool changed = changeDocument(*this, [&](Project& p) {
        if (Column* column = findColumn(p, worksheetID, columnID)) {
            column->formula.reset();
            column->formulaAuto.reset();
        }
    });
    if (changed) setIsDirty(true);
}

}  // namespace lumetrax
