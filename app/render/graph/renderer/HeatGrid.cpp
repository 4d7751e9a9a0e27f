// Building a heat map's grid from its worksheet: rows along X (from the X column or row numbers),
// the heat-map columns along Y (at the number their long name or comments carry, else at their
// position), each sorted stably, and the colour-scale ends.
#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/base/StopCheck.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/CParse.hpp"

namespace lumetrax {

namespace {

// The first match of [-+]?\d+(\.\d+)?([eE][-+]?\d+)? in the text, read as a number. \d is any
// decimal digit, as in Unicode regular expressions; a match with digits other than 0-9 does not
// read as a number, and neither does one too large for a double: both count as no match.
std::optional<double> firstNumber(const std::string& text) {
    const QList<uint> cp = QString::fromStdString(text).toUcs4();
    const qsizetype n = cp.size();
    auto digit = [&](qsizetype i) { return i < n && QChar::isDigit(char32_t(cp[i])); };
    for (qsizetype p = 0; p < n; ++p) {
        qsizetype q;
        if ((cp[p] == '-' || cp[p] == '+') && digit(p + 1)) {
            q = p + 1;
        } else if (digit(p)) {
            q = p;
        } else {
            continue;
        }
        while (digit(q)) ++q;
        if (q < n && cp[q] == '.' && digit(q + 1)) {
            q += 1;
            while (digit(q)) ++q;
        }
        if (q < n && (cp[q] == 'e' || cp[q] == 'E')) {
            qsizetype e = q + 1;
            if (e < n && (cp[e] == '-' || cp[e] == '+')) ++e;
            if (digit(e)) {
                q = e;
                while (digit(q)) ++q;
            }
        }
        std::string match;
        for (qsizetype i = p; i < q; ++i) {
            if (cp[i] > 0x7F) return std::nullopt;
            match.push_back(static_cast<char>(cp[i]));
        }
        std::optional<double> v = CParse::number(match);
        if (v && std::isfinite(*v)) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<HeatGrid> PlotRenderer::heatGrid(const PlotSpec& plot, const Project& project) {
    const Worksheet* sheet = project.worksheet(plot.worksheetID);
    if (!sheet || !plot.heatmapColumns || plot.heatmapColumns->empty()) return std::nullopt;

    // Deleted columns drop out silently; the rest keep list order and renumber from 0.
    std::vector<const Column*> columns;
    for (const Uuid& id : *plot.heatmapColumns)
        if (const Column* c = sheet->column(id)) columns.push_back(c);
    if (columns.empty()) return std::nullopt;
    const Column* xColumn = plot.xColumnID ? sheet->column(*plot.xColumnID) : nullptr;

    std::size_t rowCount = 0;
    for (const Column* c : columns) rowCount = std::max(rowCount, c->values.size());

    struct Keyed {
        double key;
        std::size_t index;
    };
    auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };

    std::vector<Keyed> rows;
    rows.reserve(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        StopCheck::at(r, StopCheck::values);
        std::optional<double> x;
        if (!xColumn) {
            x = static_cast<double>(r) + 1;
        } else if (r < xColumn->values.size()) {
            x = xColumn->values[r];
        }
        if (x && std::isfinite(*x)) rows.push_back({*x, r});
    }
    std::size_t compared = 0;
    std::stable_sort(rows.begin(), rows.end(), StopCheck::checked(byKey, compared));
    if (rows.size() < 2) return std::nullopt;

    std::vector<Keyed> positions;
    positions.reserve(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j) {
        std::optional<double> y = firstNumber(columns[j]->longName);
        if (!y) y = firstNumber(columns[j]->comments);
        if (!y) y = static_cast<double>(j) + 1;
        positions.push_back({*y, j});
    }
    std::stable_sort(positions.begin(), positions.end(), byKey);

    HeatGrid grid;
    grid.x.reserve(rows.size());
    for (const Keyed& r : rows) grid.x.push_back(r.key);
    for (const Keyed& p : positions) grid.y.push_back(p.key);

    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool any = false;
    grid.z.resize(rows.size());
    StopCheck::Counter filled(StopCheck::values);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::optional<double>>& line = grid.z[i];
        line.resize(positions.size());
        const std::size_t r = rows[i].index;
        for (std::size_t j = 0; j < positions.size(); ++j) {
            filled.step();
            const Cells& cells = columns[positions[j].index]->values;
            if (r >= cells.size() || !cells[r] || !std::isfinite(*cells[r])) continue;
            const double v = *cells[r];
            line[j] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
    }
    if (!any) return std::nullopt;

    grid.zLo = plot.zMin.value_or(lo);
    const double upper = plot.zMax.value_or(hi);
    // One more, or where that is lost (beyond 2^53) the next double up: above zLo either way, so
    // that the colour scale spans something.
    grid.zHi = upper > grid.zLo ? upper : std::max(grid.zLo + 1, std::nextafter(grid.zLo, INFINITY));

    // A single column still needs two Y positions to span a cell: it is widened by half a unit
    // to each side.
    if (grid.y.size() == 1) {
        const double y = grid.y.front();
        grid.y = {y - 0.5, y + 0.5};
        for (auto& line : grid.z) line.push_back(line.front());
    }
    return grid;
}

}  // namespace lumetrax
