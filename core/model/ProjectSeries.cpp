// Project::series: which rows of a worksheet become points, what x is for them, and what their
// error bars are. Every plot, analysis, fit and graph tool reads its numbers through here, so
// these rules hold everywhere alike.
#include <algorithm>
#include <cmath>
#include <span>

#include "core/model/HugePages.hpp"
#include "core/model/Project.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// Membership of increasing row numbers in a mask list, asked in increasing row order: one pass
// over the mask, so the whole extraction stays linear and allocates nothing when the mask is
// already sorted (as every mask the program writes is).
class MaskCursor {
public:
    explicit MaskCursor(const std::optional<std::vector<std::int64_t>>& masked) {
        if (!masked || masked->empty()) return;
        if (std::is_sorted(masked->begin(), masked->end())) {
            rows_ = *masked;
        } else {
            sortedCopy_ = *masked;
            std::sort(sortedCopy_.begin(), sortedCopy_.end());
            rows_ = sortedCopy_;
        }
    }

    std::size_t size() const { return rows_.size(); }

    bool contains(std::int64_t row) {
        while (next_ < rows_.size() && rows_[next_] < row) ++next_;
        return next_ < rows_.size() && rows_[next_] == row;
    }

private:
    std::vector<std::int64_t> sortedCopy_;
    std::span<const std::int64_t> rows_;
    std::size_t next_ = 0;
};

// Points of a y column against a numeric x column (or against row numbers when `xCells` is
// null), without mask or error bars. Every candidate is written and kept only when both numbers
// are finite, which spares the branch per point. Read chunk by chunk: an edited column is never
// joined into one block for a drawing, since such a block would live on with every version the
// undo history keeps.
void readPlain(const Cells& yCells, const Cells* xCells, Series& s) {
    const std::size_t end = xCells ? std::min(yCells.size(), xCells->size()) : yCells.size();
    s.x.resize(end);
    s.y.resize(end);
    s.rows.resize(end);
    double* xs = s.x.data();
    double* ys = s.y.data();
    std::int64_t* rows = s.rows.data();
    std::size_t count = 0;
    // Both columns are cut into chunks at the same rows. Between blocks of chunks, work nobody
    // waits for any more (a page let go of) stops.
    constexpr std::size_t chunksPerCheck = std::max<std::size_t>(1, (std::size_t{1} << 14) / Cells::chunkSize);
    const std::size_t chunks = (end + Cells::chunkSize - 1) / Cells::chunkSize;
    for (std::size_t k = 0; k < chunks; ++k) {
        if (k % chunksPerCheck == 0) TaskControl::check();
        const std::size_t first = k * Cells::chunkSize;
        const std::size_t length = std::min(end - first, Cells::chunkSize);
        // The stored cells, read as they lie: an empty cell is stored as a NaN, which is dropped
        // with every other value that is not finite.
        const Cells::StoredRead yChunk = yCells.storedChunk(k);
        const Cells::StoredRead xChunk = xCells ? xCells->storedChunk(k) : Cells::StoredRead();
        const double* y = yChunk.cells;
        const double* x = xCells ? xChunk.cells : nullptr;
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t r = first + i;
            const double yv = y[i];
            const double xv = x ? x[i] : static_cast<double>(r) + 1;
            xs[count] = xv;
            ys[count] = yv;
            rows[count] = static_cast<std::int64_t>(r);
            count += static_cast<std::size_t>(std::isfinite(xv)) & static_cast<std::size_t>(std::isfinite(yv));
        }
    }
    s.x.resize(count);
    s.y.resize(count);
    s.rows.resize(count);
}

}  // namespace

Series Project::series(const Uuid& worksheetID, const std::optional<Uuid>& xColumnID, const Uuid& yColumnID,
                       const std::optional<Uuid>& errorColumnID, const std::optional<Uuid>& xErrorColumnID,
                       bool onlyMasked) const {
    const Worksheet* sheet = worksheet(worksheetID);
    if (!sheet) return Series();
    const Column* yColumn = sheet->column(yColumnID);
    if (!yColumn) return Series();

    const Column* xColumn = xColumnID ? sheet->column(*xColumnID) : nullptr;
    const Column* errorColumn = errorColumnID ? sheet->column(*errorColumnID) : nullptr;
    const Column* xErrorColumn = xErrorColumnID ? sheet->column(*xErrorColumnID) : nullptr;
    // A column of numbers with stray texts is numeric: its texts are ignored.
    const bool xIsText = xColumn && xColumn->isText();
    const bool xIsNumeric = xColumn && !xIsText;

    const Cells& yCells = yColumn->values;
    const Cells& xCells = xIsNumeric ? xColumn->values : yCells;
    const TextCells* xTexts = xIsText && xColumn->texts ? &*xColumn->texts : nullptr;
    MaskCursor mask(yColumn->masked);

    // No point can come from past the end of Y, of a numeric X, of X's texts or (when only the
    // masked points are asked for) from more rows than the mask names.
    std::size_t capacity = yCells.size();
    if (xIsNumeric) capacity = std::min(capacity, xCells.size());
    if (xIsText) capacity = std::min(capacity, xTexts ? xTexts->size() : 0);
    if (onlyMasked) capacity = std::min(capacity, mask.size());

    Series s;
    s.x = reservedForFilling<double>(capacity);
    s.y = reservedForFilling<double>(capacity);
    s.rows = reservedForFilling<std::int64_t>(capacity);
    if (xIsText) {
        s.categories.emplace();
        s.categories->reserve(capacity);
    }
    if (errorColumn) {
        s.error.emplace();
        s.error->reserve(capacity);
    }
    if (xErrorColumn) {
        s.xError.emplace();
        s.xError->reserve(capacity);
    }

    // The common case (numbers against numbers or row numbers, nothing masked, no error bars)
    // in a loop of its own: it is what every analysis of a long curve reads.
    if (!xIsText && !errorColumn && !xErrorColumn && mask.size() == 0) {
        if (!onlyMasked) readPlain(yCells, xIsNumeric ? &xCells : nullptr, s);
        return s;
    }

    // Read a chunk of rows at a time from each column, as readPlain does: a cell looked up row by
    // row finds its chunk anew each time.
    const Cells* errorCells = errorColumn ? &errorColumn->values : nullptr;
    const Cells* xErrorCells = xErrorColumn ? &xErrorColumn->values : nullptr;
    auto chunkOf = [](const Cells* cells, std::size_t k) {
        return cells && k * Cells::chunkSize < cells->size() ? cells->chunk(k) : Cells::ChunkRead();
    };
    // The magnitude of an error cell; a missing or unusable entry draws no bar but keeps the point.
    auto magnitude = [](const Cells::ChunkRead& chunk, std::size_t i) {
        if (i >= chunk.size()) return 0.0;
        const std::optional<double>& cell = chunk[i];
        return cell && std::isfinite(*cell) ? std::fabs(*cell) : 0.0;
    };
    constexpr std::size_t chunksPerCheck = std::max<std::size_t>(1, (std::size_t{1} << 14) / Cells::chunkSize);
    double category = 0;
    const std::size_t rows = yCells.size();
    for (std::size_t k = 0; k * Cells::chunkSize < rows; ++k) {
        if (k % chunksPerCheck == chunksPerCheck - 1) TaskControl::check();
        const std::size_t first = k * Cells::chunkSize;
        const std::size_t length = std::min(rows - first, Cells::chunkSize);
        const Cells::ChunkRead y = yCells.chunk(k);
        const Cells::ChunkRead xs = chunkOf(xIsNumeric ? &xCells : nullptr, k);
        const Cells::ChunkRead errors = chunkOf(errorCells, k);
        const Cells::ChunkRead xErrors = chunkOf(xErrorCells, k);
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t r = first + i;
            const std::optional<double>& yCell = y[i];
            if (!yCell || !std::isfinite(*yCell)) continue;
            const auto row = static_cast<std::int64_t>(r);
            if (mask.contains(row) != onlyMasked) continue;

            double x;
            if (xIsNumeric) {
                if (i >= xs.size()) return s;  // every later row lacks its x as well
                const std::optional<double>& xCell = xs[i];
                if (!xCell || !std::isfinite(*xCell)) continue;
                x = *xCell;
            } else if (xIsText) {
                if (!xTexts || r >= xTexts->size()) return s;
                const std::optional<std::string>& text = (*xTexts)[r];
                if (!text || text->empty()) continue;
                x = ++category;
                s.categories->push_back(*text);
            } else {
                x = static_cast<double>(r) + 1;
            }

            s.x.push_back(x);
            s.y.push_back(*yCell);
            s.rows.push_back(row);
            if (errorColumn) s.error->push_back(magnitude(errors, i));
            if (xErrorColumn) s.xError->push_back(magnitude(xErrors, i));
        }
    }
    return s;
}

Series Project::series(const PlotSpec& plot) const {
    return series(plot.worksheetID, plot.xColumnID, plot.yColumnID, plot.errorColumnID, plot.xErrorColumnID, false);
}

}  // namespace lumetrax
