// The batch run's summary rows and the worksheet made from them.
#include "app/actions/BatchSummary.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QString>

namespace lumetrax {
namespace {

// Gathers results row by row and turns them into a sheet. startRow opens a row by adding its two
// labels, and the record methods write to that newest row, so they need a started row. The number
// lists grow through pad when a result is recorded, so a list can be shorter than the label lists.
// Fit quantities are matched by name across rows. build reads the collected lists without changing
// them and passes the numeric ones through add.
std::optional<double> finiteOrEmpty(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Removes the mark wherever it occurs, not just at the end: "k (fixed)" becomes "k". The search
// starts over after an erase, so a mark formed by the joined remains goes too.
std::string withoutFixedMark(std::string name) {
    static const std::string mark = " (fixed)";
    for (auto at = name.find(mark); at != std::string::npos; at = name.find(mark)) name.erase(at, mark.size());
    return name;
}

Column labelColumn(std::string shortName, std::string longName, const std::vector<std::string>& labels) {
    std::vector<std::optional<std::string>> texts(labels.begin(), labels.end());
    Column column(Uuid::random(), std::move(shortName), std::move(longName), "", "", ColumnRole::label,
                  Cells(std::vector<std::optional<double>>(labels.size())));
    column.texts = TextCells(std::move(texts));
    return column;
}

std::string localized(const char* key, Lang lang) {
    return L10n::text(QString::fromUtf8(key), lang).toStdString();
}

}  // namespace

void BatchSummary::pad(Numbers& list, std::size_t row) {
    // With one entry and row 3 the list grows to four, entries 1 to 3 empty.
    if (list.size() <= row) list.resize(row + 1);
}

void BatchSummary::add(Worksheet& sheet, const std::string& longName, const Numbers& values, ColumnRole role) {
    if (std::ranges::none_of(values, [](const std::optional<double>& v) { return v.has_value(); })) return;
    sheet.appendColumn(role, longName, "", Cells(values));
}

void BatchSummary::startRow(std::string fileLabel, std::string columnLabel) {
    fileLabels_.push_back(std::move(fileLabel));
    columnLabels_.push_back(std::move(columnLabel));
}

void BatchSummary::recordArea(std::optional<double> area) {
    pad(areas_, row());
    areas_[row()] = area;
}

void BatchSummary::recordPeaks(const std::vector<Peak>* peaks) {
    pad(peakCounts_, row());
    pad(strongestPeaks_, row());
    // A null pointer leaves both cells empty; an empty list records a count of 0 and leaves just
    // the position empty.
    peakCounts_[row()] = peaks ? std::optional<double>(static_cast<double>(peaks->size())) : std::nullopt;
    std::optional<double> strongest;
    if (peaks) {
        const Peak* best = nullptr;
        // Heights are compared without sign: with peaks of 2 at x 10 and -5 at x 20, 20 is stored.
        for (const Peak& peak : *peaks)
            if (!best || std::abs(peak.y) > std::abs(best->y)) best = &peak;  // a tie keeps the earlier
        if (best) strongest = best->x;
    }
    strongestPeaks_[row()] = strongest;
}

void BatchSummary::recordFit(const FitResult& fit) {
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<double> errors;
    for (std::size_t i = 0; i < fit.parameterNames.size(); ++i) {
        names.push_back(withoutFixedMark(fit.parameterNames[i]));
        // A missing value or error becomes NaN, which finiteOrEmpty later turns into an empty
        // cell.
        values.push_back(i < fit.values.size() ? fit.values[i] : NAN);
        errors.push_back(i < fit.errors.size() ? fit.errors[i] : NAN);
    }
    for (const auto& quantity : fit.derived) {
        names.push_back(quantity.name);
        values.push_back(quantity.value);
        errors.push_back(NAN);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto found = std::ranges::find(parameterNames_, names[i]);
        // The index is taken before the push_back below, which can invalidate found. For a new
        // name it equals the old length, the place of the entry about to be added.
        const auto k = static_cast<std::size_t>(found - parameterNames_.begin());
        if (found == parameterNames_.end()) {
            // The three lists grow together, so that k means the same quantity in all of them.
            parameterNames_.push_back(names[i]);
            parameterValues_.emplace_back();
            parameterErrors_.emplace_back();
        }
        pad(parameterValues_[k], row());
        pad(parameterErrors_[k], row());
        parameterValues_[k][row()] = finiteOrEmpty(values[i]);
        parameterErrors_[k][row()] = finiteOrEmpty(errors[i]);
    }
    pad(rSquared_, row());
    rSquared_[row()] = finiteOrEmpty(fit.rSquared);
}

Worksheet BatchSummary::build(std::string name, std::string notes, std::optional<Uuid> folderID, Lang lang) const {
    Worksheet sheet(Uuid::random(), std::move(name), std::move(notes),
                    {labelColumn("A", localized("File", lang), fileLabels_),
                     labelColumn("B", localized("Column", lang), columnLabels_)});
    sheet.folderID = folderID;
    const std::string error = localized("error", lang);
    for (std::size_t k = 0; k < parameterNames_.size(); ++k) {
        add(sheet, parameterNames_[k], parameterValues_[k], ColumnRole::y);
        // Derived quantities bring no errors, so add drops their error column unless a parameter
        // of the same name has one.
        add(sheet, parameterNames_[k] + " " + error, parameterErrors_[k], ColumnRole::yError);
    }
    add(sheet, "R\u00b2", rSquared_, ColumnRole::y);
    add(sheet, localized("Number of peaks", lang), peakCounts_, ColumnRole::y);
    add(sheet, localized("Strongest peak at", lang), strongestPeaks_, ColumnRole::y);
    add(sheet, localized("Area", lang), areas_, ColumnRole::y);
    return sheet;
}

}  // namespace lumetrax
