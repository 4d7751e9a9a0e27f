// The mask and anchor tools of the graph canvas: masking data points in their worksheet columns
// (document edits with undo), unmasking a graph, counting its masked points, and the run-time list
// of manual baseline anchors.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/actions/MaskSets.hpp"
#include "app/state/AppState.hpp"
#include "core/model/ColumnKey.hpp"

namespace lumetrax {

namespace {

const Column* findColumn(const Project& project, const ColumnKey& key) {
    const Worksheet* sheet = project.worksheet(key.worksheetID);
    return sheet ? sheet->column(key.columnID) : nullptr;
}

// Whether every point is masked in an existing column. Columns are looked up and sorted once, so
// a rectangle of many points of one column costs one search per point.
bool allMasked(const Project& project, const std::vector<PointRef>& points) {
    std::unordered_map<ColumnKey, std::optional<std::vector<std::int64_t>>> masks;
    for (const PointRef& point : points) {
        const ColumnKey key(point.worksheetID, point.columnID);
        auto found = masks.find(key);
        if (found == masks.end()) {
            const Column* column = findColumn(project, key);
            found = masks.emplace(key, column ? std::optional(MaskSets::sorted(*column)) : std::nullopt).first;
        }
        if (!found->second || !std::binary_search(found->second->begin(), found->second->end(), point.row))
            return false;
    }
    return true;
}

}  // namespace

void AppState::toggleMask(const std::vector<PointRef>& points) {
    if (points.empty()) return;
    const bool unmask = allMasked(project_, points);

    // The points by column, each column's rows in their given order, columns in order of first use.
    std::vector<ColumnKey> order;
    std::unordered_map<ColumnKey, std::vector<std::int64_t>> groups;
    for (const PointRef& point : points) {
        const ColumnKey key(point.worksheetID, point.columnID);
        auto [group, added] = groups.try_emplace(key);
        if (added) order.push_back(key);
        group->second.push_back(point.row);
    }

    for (const ColumnKey& key : order) {
        const auto sheet = project_.worksheetIndex(key.worksheetID);
        if (!sheet) continue;
        const auto column = project_.worksheets[*sheet].columnIndex(key.columnID);
        if (!column) continue;
        std::vector<std::int64_t> rows = std::move(groups[key]);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        auto masked = MaskSets::changed(project_.worksheets[*sheet].columns[*column], rows, unmask);
        updateProject([&](Project& p) { p.worksheets[*sheet].columns[*column].masked = std::move(masked); });
    }
    setIsDirty(true);
}

void AppState::unmaskAll(const Uuid& graphID) {
    const auto graph = project_.graphIndex(graphID);
    if (!graph) return;
    const std::vector<PlotSpec> plots = project_.graphs[*graph].plots;
    for (const PlotSpec& plot : plots) {
        const auto sheet = project_.worksheetIndex(plot.worksheetID);
        if (!sheet) continue;
        const auto column = project_.worksheets[*sheet].columnIndex(plot.yColumnID);
        if (!column || !project_.worksheets[*sheet].columns[*column].masked) continue;
        updateProject([&](Project& p) { p.worksheets[*sheet].columns[*column].masked.reset(); });
    }
    setIsDirty(true);
}

std::int64_t AppState::maskedCount(const Uuid& graphID) const {
    const auto graph = project_.graphIndex(graphID);
    if (!graph) return 0;
    std::unordered_set<Uuid> counted;
    std::int64_t count = 0;
    for (const PlotSpec& plot : project_.graphs[*graph].plots) {
        if (!counted.insert(plot.yColumnID).second) continue;
        const Column* column = findColumn(project_, ColumnKey(plot.worksheetID, plot.yColumnID));
        if (column && column->masked) count += static_cast<std::int64_t>(column->masked->size());
    }
    return count;
}

void AppState::addAnchor(double x, const Uuid& graphID) {
    if (anchorGraphID_ != graphID) {
        setBaselineAnchors({});
        setAnchorGraphID(graphID);
    }
    // A position that is not a number cannot be ordered and would place no baseline point.
    if (!std::isfinite(x)) return;
    std::vector<double> anchors = baselineAnchors_;
    anchors.push_back(x);
    setBaselineAnchors(anchors);
    std::sort(anchors.begin(), anchors.end());
    setBaselineAnchors(std::move(anchors));
}

void AppState::removeAnchor(double x, double tolerance) {
    if (baselineAnchors_.empty()) return;
    std::size_t nearest = 0;
    double distance = std::abs(baselineAnchors_[0] - x);
    for (std::size_t i = 1; i < baselineAnchors_.size(); ++i) {
        const double d = std::abs(baselineAnchors_[i] - x);
        if (d < distance) {
            nearest = i;
            distance = d;
        }
    }
    if (!(distance <= tolerance)) return;
    std::vector<double> anchors = baselineAnchors_;
    anchors.erase(anchors.begin() + static_cast<std::ptrdiff_t>(nearest));
    setBaselineAnchors(std::move(anchors));
}

}  // namespace lumetrax
