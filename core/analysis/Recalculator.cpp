// Change detection between two projects and the pass loop of the automatic recalculation.
#include "core/analysis/Recalculator.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/analysis/AnalysisOperationRun.hpp"
#include "core/model/ColumnFormula.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::Recalculator {

namespace {

using KeySet = std::unordered_set<ColumnKey>;

bool isAutomaticFormula(const Column& c) { return c.formula.has_value() && c.formulaAuto.value_or(true); }

bool hasAutomaticWork(const Project& project) {
    if (project.operations) {
        for (const AnalysisOperation& op : *project.operations) {
            if (op.isAuto) return true;
        }
    }
    for (const Worksheet& w : project.worksheets) {
        for (const Column& c : w.columns) {
            if (isAutomaticFormula(c)) return true;
        }
    }
    return false;
}

// Only the fields a formula or an analysis reads. Cell lists compare by shared storage first,
// so an untouched column costs no cell comparison.
bool sameData(const Column& a, const Column& b) {
    return a.values == b.values && a.texts == b.texts && a.shortName == b.shortName && a.longName == b.longName;
}

bool contains(const KeySet& set, const Uuid& worksheetID, const Uuid& columnID) {
    return set.contains(ColumnKey(worksheetID, columnID));
}

struct OldFormula {
    std::string text;
    std::optional<bool> isAuto;
};

const Column* findColumn(const Project& project, const Uuid& worksheetID, const Uuid& columnID) {
    for (const Worksheet& w : project.worksheets) {
        if (w.id == worksheetID) return w.column(columnID);
    }
    return nullptr;
}

// Analyses leave masked rows out, so masking or unmasking a point of a source column changes
// their result although the column's data did not change.
bool sourceMaskChanged(const AnalysisOperation& op, const Project& old, const Project& current) {
    for (const Uuid& id : op.source.columnIDs()) {
        const Column* before = findColumn(old, op.source.worksheetID, id);
        const Column* after = findColumn(current, op.source.worksheetID, id);
        if (before && after && before->masked != after->masked) return true;
    }
    return false;
}

// An analysis does far more per cell than a formula (sorting, fit iterations, windows): its
// cells count this many times against the limit.
constexpr std::size_t analysisCellWeight = 8;

std::size_t sourceCells(const AnalysisOperation& op, const Project& project) {
    std::size_t cells = 0;
    for (const Uuid& id : op.source.columnIDs()) {
        if (const Column* column = findColumn(project, op.source.worksheetID, id)) cells += column->values.size();
    }
    return cells;
}

bool writesOwnInput(const AnalysisOperation& op) {
    const std::vector<Uuid> sources = op.source.columnIDs();
    for (const Uuid& out : op.outputColumnIDs) {
        for (const Uuid& in : sources) {
            if (out == in) return true;
        }
    }
    return false;
}

}  // namespace

std::unordered_set<ColumnKey> changedColumns(const Project& old, const Project& current) {
    std::unordered_map<Uuid, const Worksheet*> oldSheets;
    for (const Worksheet& w : old.worksheets) oldSheets.try_emplace(w.id, &w);

    KeySet changed;
    for (const Worksheet& w : current.worksheets) {
        const auto found = oldSheets.find(w.id);
        if (found == oldSheets.end()) {
            for (const Column& c : w.columns) changed.insert(ColumnKey(w.id, c.id));
            continue;
        }
        const Worksheet& o = *found->second;
        if (o.columns == w.columns) continue;
        std::unordered_map<Uuid, const Column*> oldColumns;
        for (const Column& c : o.columns) oldColumns.try_emplace(c.id, &c);
        for (const Column& c : w.columns) {
            const auto before = oldColumns.find(c.id);
            if (before == oldColumns.end() || !sameData(*before->second, c)) changed.insert(ColumnKey(w.id, c.id));
        }
    }
    return changed;
}

Bounded updateWithin(const Project& old, const Project& current, std::size_t cellLimit) {
    if (!hasAutomaticWork(current)) return {};
    if (old.worksheets == current.worksheets && old.operations == current.operations) return {};

    // Counted before each piece of work, so that an edit that turns out large has done at most
    // `cellLimit` cells of work in vain.
    std::size_t cellsWorked = 0;
    const auto withinLimit = [&](std::size_t cells) {
        if (cells > cellLimit - std::min(cellsWorked, cellLimit)) return false;
        cellsWorked += cells;
        return true;
    };

    KeySet changed = changedColumns(old, current);

    std::unordered_map<Uuid, const AnalysisOperation*> oldOperations;
    if (old.operations) {
        for (const AnalysisOperation& op : *old.operations) oldOperations.try_emplace(op.id, &op);
    }
    std::unordered_map<ColumnKey, OldFormula> oldFormulas;
    for (const Worksheet& w : old.worksheets) {
        for (const Column& c : w.columns) {
            if (c.formula) oldFormulas.try_emplace(ColumnKey(w.id, c.id), OldFormula{*c.formula, c.formulaAuto});
        }
    }

    std::vector<AnalysisOperation> automatic;
    if (current.operations) {
        for (const AnalysisOperation& op : *current.operations) {
            if (op.isAuto) automatic.push_back(op);
        }
    }

    // The project is copied only when the first value is written: most writes of a large project
    // touch nothing a formula or an automatic analysis depends on, and the copy would be most of
    // their cost.
    std::optional<Project> copy;
    bool wroteAnything = false;
    const auto reading = [&]() -> const Project& { return copy ? *copy : current; };
    const auto writing = [&]() -> Project& {
        if (!copy) copy = current;
        return *copy;
    };

    for (int pass = 0; pass < maxPasses; ++pass) {
        KeySet written;

        for (std::size_t s = 0; s < reading().worksheets.size(); ++s) {
            for (std::size_t i = 0; i < reading().worksheets[s].columns.size(); ++i) {
                const Worksheet& sheet = reading().worksheets[s];
                const Column& column = sheet.columns[i];
                if (!isAutomaticFormula(column)) continue;
                const ColumnKey key(sheet.id, column.id);
                const std::string formula = *column.formula;

                bool hit = false;
                for (const Uuid& dependency : sheet.formulaDependencies(formula)) {
                    if (dependency == column.id) continue;
                    if (contains(changed, sheet.id, dependency) || contains(written, sheet.id, dependency)) {
                        hit = true;
                        break;
                    }
                }

                bool evaluate = hit;
                if (pass == 0 && !hit) {
                    const auto before = oldFormulas.find(key);
                    // A changed text or a formula just switched to automatic is computed now;
                    // a new formula column waits until one of its inputs changes.
                    if (before != oldFormulas.end()) {
                        evaluate = before->second.text != formula || before->second.isAuto == false;
                    }
                }
                if (!evaluate) continue;
                if (!withinLimit(sheet.rowCount())) return Bounded{std::nullopt, true};
                TaskControl::check();

                std::vector<std::optional<double>> values;
                try {
                    values = sheet.evaluate(formula);
                } catch (const ColumnFormula::ParseError&) {
                    continue;
                }
                // The result keeps every chunk of the column before that it did not change.
                Cells result = Cells::reusing(sheet.columns[i].values, std::move(values));
                if (result.sharesStorageWith(sheet.columns[i].values) || result == sheet.columns[i].values) continue;
                writing().worksheets[s].columns[i].values = std::move(result);
                written.insert(key);
                wroteAnything = true;
            }
        }

        for (const AnalysisOperation& op : automatic) {
            bool hit = false;
            for (const Uuid& id : op.source.columnIDs()) {
                if (contains(changed, op.source.worksheetID, id) || contains(written, op.source.worksheetID, id)) {
                    hit = true;
                    break;
                }
            }
            bool run = hit;
            if (pass == 0 && !hit) {
                if (sourceMaskChanged(op, old, current)) {
                    run = true;
                } else if (const auto before = oldOperations.find(op.id); before != oldOperations.end()) {
                    const AnalysisOperation& o = *before->second;
                    run = (o.params == op.params && o.source == op.source) ? !o.isAuto : true;
                }
            }
            if (!run || writesOwnInput(op)) continue;
            if (!withinLimit(sourceCells(op, reading()) * analysisCellWeight)) return Bounded{std::nullopt, true};
            TaskControl::check();

            const KeySet keys = recalculate(op, writing());
            if (!keys.empty()) {
                written.insert(keys.begin(), keys.end());
                wroteAnything = true;
            }
        }

        if (written.empty()) break;
        changed = std::move(written);
    }

    if (!wroteAnything) return {};
    return Bounded{std::move(copy), false};
}

std::optional<Project> update(const Project& old, const Project& current) {
    return updateWithin(old, current, std::numeric_limits<std::size_t>::max()).project;
}

}  // namespace lumetrax::Recalculator
