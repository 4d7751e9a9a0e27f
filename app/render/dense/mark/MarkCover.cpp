// Per cell, how many kept fills cover it whole; a bubble whose cells all have enough is left out.
// Long lists go in strips on threads, deep inside a cover by a map of distances to its holes.
#include "app/render/dense/mark/MarkCover.hpp"
#include "app/render/base/StopCheck.hpp"
#include "core/model/OnThreads.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <thread>

namespace lumetrax::MarkCover {

namespace {

// Beyond this many cells a side the area is not mapped (a page that large is not on a screen).
constexpr double mostCells = 16384;

// Per cell, kept bubbles covering it whole (up to one to spare), a bit for enough and for spare.
class Cover {
public:
    Cover(long long columns, long long rows, std::uint8_t enough)
        : columns_(columns),
          rows_(rows),
          words_((columns + 63) / 64),
          blockColumns_((columns + blockSide - 1) / blockSide),
          enough_(enough),
          counts_(static_cast<std::size_t>(columns * rows), 0),
          full_(static_cast<std::size_t>(words_ * rows), 0),
          spare_(full_.size(), 0),
          blockWords_((blockColumns_ + 63) / 64),
          blockFull_(static_cast<std::size_t>(blockColumns_ * ((rows + blockSide - 1) / blockSide)), 0),
          blockBits_(static_cast<std::size_t>(blockWords_ * ((rows + blockSide - 1) / blockSide)), 0) {}

    // Whether every cell of the blocks holding the rectangle of cells is covered enough.
    bool blocksCovered(long long firstColumn, long long lastColumn, long long firstRow, long long lastRow) const {
        for (long long br = firstRow / blockSide; br <= lastRow / blockSide; ++br)
            if (!allSet(&blockBits_[static_cast<std::size_t>(br * blockWords_)], firstColumn / blockSide,
                        lastColumn / blockSide))
                return false;
        return true;
    }

    // Whether every cell of the row from first to last is covered enough (or, spare, by more).
    bool covered(long long row, long long first, long long last, bool spare = false) const {
        return allSet(&(spare ? spare_ : full_)[static_cast<std::size_t>(row * words_)], first, last);
    }

    // One more (or, with less, one fewer) kept bubble covering the cells. Counts stop at one to
    // spare, so each is at most the number of kept bubbles covering its cell.
    void cover(long long row, long long first, long long last, bool less = false) {
        std::uint64_t* full = &full_[static_cast<std::size_t>(row * words_)];
        std::uint64_t* spare = &spare_[static_cast<std::size_t>(row * words_)];
        std::uint8_t* counts = &counts_[static_cast<std::size_t>(row * columns_)];
        long long c = first;
#if defined(__SSE2__)
        // Sixteen cells at a time from a multiple of sixteen, as the loop below does them.
        if (!less && enough_ < 255 && last - first >= 32) {
            const long long aligned = (first + 15) / 16 * 16;
            cover(row, first, aligned - 1);
            const __m128i one = _mm_set1_epi8(1), atLeast = _mm_set1_epi8(static_cast<char>(enough_)),
                          toSpare = _mm_set1_epi8(static_cast<char>(enough_ + 1));
            for (c = aligned; c + 15 <= last; c += 16) {
                const int shift = static_cast<int>(c % 64);
                std::uint64_t& spareWord = spare[c / 64];
                if (((spareWord >> shift) & 0xffff) == 0xffff) continue;
                auto* at = reinterpret_cast<__m128i*>(counts + c);
                const __m128i was = _mm_loadu_si128(at);
                const __m128i is = _mm_min_epu8(_mm_adds_epu8(was, one), toSpare);
                _mm_storeu_si128(at, is);
                const auto enoughIn = [&](__m128i v) {
                    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, atLeast), v)));
                };
                spareWord |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(is, toSpare))) << shift;
                const unsigned fresh = enoughIn(is) & ~enoughIn(was);
                if (fresh == 0) continue;
                full[c / 64] |= static_cast<std::uint64_t>(fresh) << shift;
                for (int b = 0; b < 4; ++b)
                    if (const int n = std::popcount((fresh >> (4 * b)) & 0xfu); n > 0)
                        addFull(row, c / blockSide + b, n);
            }
        }
#endif
        for (; c <= last; ++c) {
            const std::uint64_t bit = 1ULL << (c % 64);
            std::uint8_t& count = counts[c];
            if (less) {
                // A count held at one to spare less one is still at most what is there.
                --count;
            } else {
                if (spare[c / 64] & bit) {
                    if (c % 64 == 0 && spare[c / 64] == ~0ULL) c += 63;
                    continue;
                }
                ++count;
            }
            const bool wasFull = full[c / 64] & bit, isFull = count >= enough_;
            if (wasFull != isFull) {
                full[c / 64] ^= bit;
                addFull(row, c / blockSide, isFull ? 1 : -1);
            }
            spare[c / 64] = count > enough_ ? spare[c / 64] | bit : spare[c / 64] & ~bit;
        }
    }

    static constexpr long long blockSide = 4;

    long long blockColumns() const {
        return blockColumns_;
    }
    long long blockRows() const {
        return (rows_ + blockSide - 1) / blockSide;
    }

    // Per block (rows of blocks, blockColumns() a row), the squared distance in blocks from its
    // centre to the centre of the nearest block not covered enough throughout; `none` where every
    // block is. Exact: a column pass, then per row the lower envelope of parabolas.
    void uncoveredDistances(std::vector<float>& out, float none) const {
        const long long bw = blockColumns_, bh = blockRows();
        out.assign(static_cast<std::size_t>(bw * bh), none);
        // Down each column, the distance to the nearest uncovered block of that column.
        for (long long bc = 0; bc < bw; ++bc) {
            float gap = none;
            for (long long br = 0; br < bh; ++br) {
                gap = blockCovered(bc, br) ? (gap == none ? none : gap + 1) : 0;
                out[static_cast<std::size_t>(br * bw + bc)] = gap;
            }
            gap = none;
            for (long long br = bh; br-- > 0;) {
                float& d = out[static_cast<std::size_t>(br * bw + bc)];
                gap = d == 0 ? 0 : gap == none ? none : gap + 1;
                d = std::min(d, gap);
            }
        }
        for (float& d : out) d = d == none ? none : d * d;
        // Along each row, the least of (column gap)² plus the column pass's value.
        std::vector<float> row(static_cast<std::size_t>(bw)), z(static_cast<std::size_t>(bw + 1));
        std::vector<long long> v(static_cast<std::size_t>(bw));
        for (long long br = 0; br < bh; ++br) {
            float* d = &out[static_cast<std::size_t>(br * bw)];
            std::copy(d, d + bw, row.begin());
            long long k = -1;
            for (long long q = 0; q < bw; ++q) {
                if (row[static_cast<std::size_t>(q)] >= none) continue;
                const auto f = [&](long long p) {
                    return row[static_cast<std::size_t>(p)] + static_cast<float>(p * p);
                };
                float s = 0;
                while (k >= 0) {
                    const long long p = v[static_cast<std::size_t>(k)];
                    s = (f(q) - f(p)) / static_cast<float>(2 * (q - p));
                    if (s > z[static_cast<std::size_t>(k)]) break;
                    --k;
                }
                ++k;
                v[static_cast<std::size_t>(k)] = q;
                z[static_cast<std::size_t>(k)] = k == 0 ? -none : s;
                z[static_cast<std::size_t>(k + 1)] = none;
            }
            if (k < 0) continue;
            long long j = 0;
            for (long long q = 0; q < bw; ++q) {
                while (z[static_cast<std::size_t>(j + 1)] < static_cast<float>(q)) ++j;
                const long long p = v[static_cast<std::size_t>(j)];
                d[q] = std::min(none, static_cast<float>((q - p) * (q - p)) + row[static_cast<std::size_t>(p)]);
            }
        }
    }

private:
    bool blockCovered(long long bc, long long br) const {
        return (blockBits_[static_cast<std::size_t>(br * blockWords_ + bc / 64)] >> (bc % 64)) & 1;
    }

    // `change` more cells of a block of the row covered enough, and its bit for all of them.
    void addFull(long long row, long long bc, int change) {
        const long long br = row / blockSide;
        std::uint16_t& block = blockFull_[static_cast<std::size_t>(br * blockColumns_ + bc)];
        block = static_cast<std::uint16_t>(block + change);
        std::uint64_t& blockWord = blockBits_[static_cast<std::size_t>(br * blockWords_ + bc / 64)];
        const std::uint64_t blockBit = 1ULL << (bc % 64);
        blockWord = block == cellsIn(bc, br) ? blockWord | blockBit : blockWord & ~blockBit;
    }

    // The cells of a block, fewer at the right and bottom edges of the area.
    std::uint16_t cellsIn(long long bc, long long br) const {
        const long long w = std::min(blockSide, columns_ - bc * blockSide),
                        h = std::min(blockSide, rows_ - br * blockSide);
        return static_cast<std::uint16_t>(w * h);
    }

    long long columns_, rows_, words_, blockColumns_;
    std::uint8_t enough_;
    std::vector<std::uint8_t> counts_;
    std::vector<std::uint64_t> full_, spare_;
    long long blockWords_;
    std::vector<std::uint16_t> blockFull_;  // per block of blockSide² cells, how many are covered enough
    std::vector<std::uint64_t> blockBits_;  // a bit per block, rows of blocks as rows of words: all are
};

// Lists from this long go in strips on threads (a test takes tenths of a µs, a thread tens).
constexpr std::size_t fewestTestedInStrips = 1 << 15;
constexpr std::size_t mostTestingThreads = 4;
constexpr long long narrowestStrip = 64;
// Where the strips part is found from every this many centres.
constexpr std::size_t sampleEvery = 64;

// floor and ceil of cell coordinates (within 10^7 cells), cheaper than the library's calls.
long long floorOf(double v) {
    const auto i = static_cast<long long>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
}
long long ceilOf(double v) {
    const auto i = static_cast<long long>(v);
    return static_cast<double>(i) < v ? i + 1 : i;
}

// Copies of one bubble drawn at most: then a pixel it covers a quarter is within half a level.
std::size_t copiesShown(double fillAlpha) {
    const double a = std::clamp(fillAlpha, 0.0, 1.0) / 4;
    return static_cast<std::size_t>(std::clamp(std::ceil(std::log(0.5 / 255) / std::log1p(-a)), 1.0, 65535.0));
}

// Beyond this many kept in one place, the rest of that place go to the test by cells.
constexpr std::size_t mostKeptInOnePlace = 4096;

// Bubbles sharing one centre lie inside one another. Per centre, largest first, a bubble is left
// out when every pixel it paints lies under `enough` kept fills (within a bubble less a pixel's
// diagonal) or one kept opaque outline's band; copies of one diameter beyond `copies` too. Empty
// where no two share a centre.
std::vector<bool> insideOthers(std::span<const Point> centres, std::span<const double> diameters, std::size_t n,
                               double pixel, double fillAlpha, double lineWidth, bool opaqueOutline, std::size_t enough,
                               std::size_t copies) {
    if (n < 2 || n >= 0xffffffffu) return {};
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v); };
    auto finite = [&](std::size_t i) {
        return std::isfinite(centres[i].x) && std::isfinite(centres[i].y) && std::isfinite(diameters[i]);
    };
    // Where hardly two of a sample share a centre, this pass does not pay.
    constexpr std::size_t sampled = 4096;
    if (n > 4 * sampled) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> sample;
        sample.reserve(sampled);
        for (std::size_t k = 0; k < sampled; ++k) {
            const std::size_t i = k * (n / sampled);
            if (finite(i)) sample.push_back({bits(centres[i].x), bits(centres[i].y)});
        }
        std::sort(sample.begin(), sample.end());
        std::size_t repeated = 0;
        for (std::size_t k = 1; k < sample.size(); ++k) repeated += sample[k] == sample[k - 1];
        if (repeated < sampled / 256) return {};
    }
    // Each bubble's place: an open hash table of the first bubble seen at each centre.
    std::size_t size = 1;
    while (size < 2 * n) size <<= 1;
    std::vector<std::uint32_t> first(size, 0);  // index + 1 of a bubble at the slot's centre
    std::vector<std::uint32_t> place(n, 0);     // per bubble, index + 1 of the first at its centre
    bool shared = false;
    for (std::size_t i = 0; i < n; ++i) {
        StopCheck::at(i, StopCheck::values);
        if (!finite(i)) continue;
        const std::uint64_t x = bits(centres[i].x), y = bits(centres[i].y);
        std::uint64_t h = (x * 0x9e3779b97f4a7c15ULL) ^ (x >> 31);
        h = (h ^ y) * 0xbf58476d1ce4e5b9ULL;
        for (std::size_t at = (h ^ (h >> 29)) & (size - 1);; at = (at + 1) & (size - 1)) {
            if (first[at] == 0) {
                first[at] = static_cast<std::uint32_t>(i + 1);
                place[i] = first[at];
                break;
            }
            const std::size_t j = first[at] - 1;
            if (bits(centres[j].x) == x && bits(centres[j].y) == y) {
                place[i] = first[at];
                shared = true;
                break;
            }
        }
    }
    if (!shared) return {};
    first = {};
    // The bubbles of each place together, then by diameter, largest first.
    std::vector<std::uint32_t> starts(n + 2, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (place[i] != 0) ++starts[place[i] + 1];
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    std::vector<std::uint32_t> order(starts.back());
    {
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            if (place[i] != 0) order[next[place[i]]++] = static_cast<std::uint32_t>(i);
    }

    const double half = lineWidth / 2, diagonal = std::sqrt(2.0) * pixel;
    // An outline covers pixels wholly across its width less a pixel's diagonal.
    const bool bands = opaqueOutline && 2 * half > diagonal;
    // What a bubble takes at least fillAlpha of the way to its colour: its fill's disc, and with
    // an opaque outline the disc out to the outline's outer edge (a pixel the fill covers a share
    // s of, the outline covers the rest of, and 1 - (1 - alpha s) s is at least alpha).
    const double grown = opaqueOutline ? half : 0.0;
    // The least share of a pixel a disc covers reaching `depth` past its nearest point (a pixel
    // on its corner is the worst case, less a little for the curve).
    auto share = [&](double depth) {
        const double u = depth / diagonal;
        const double s = u <= 0 ? 0.0 : u <= 0.5 ? 2 * u * u : u < 1 ? 1 - 2 * (1 - u) * (1 - u) : 1.0;
        return std::max(0.0, s - 0.02);
    };
    const double leftThrough = std::log(0.5 / 255);
    std::vector<bool> out(n, false);
    std::vector<double> kept;  // radii kept at the place, largest first
    for (std::size_t g = 1; g + 1 < starts.size(); ++g) {
        StopCheck::at(g, StopCheck::shapes);
        const std::size_t from = starts[g], to = starts[g + 1];
        if (to - from < 2) continue;
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(from), order.begin() + static_cast<std::ptrdiff_t>(to),
                  [&](std::uint32_t a, std::uint32_t b) {
                      return diameters[a] != diameters[b] ? diameters[a] > diameters[b] : a < b;
                  });
        kept.clear();
        double filled = -1, reached = -1;  // radii to which kept fills, then fills and outlines, cover
        std::size_t sameDiameter = 0;
        double previous = std::numeric_limits<double>::quiet_NaN();
        bool buried = false;
        for (std::size_t k = from; k < to && kept.size() < mostKeptInOnePlace; ++k) {
            const std::uint32_t i = order[k];
            if (buried) {
                out[i] = true;
                continue;
            }
            const double r = diameters[i] / 2;
            sameDiameter = diameters[i] == previous ? sameDiameter : 0;
            previous = diameters[i];
            // Every pixel the bubble paints has its nearest point within r + half of the centre.
            const double reach = r + half;
            if (kept.size() >= enough && (reach <= filled || (bands && reach <= reached))) {
                out[i] = true;
                continue;
            }
            // Under half a level shows through the kept discs at the bubble's pixels, and so at
            // those of every smaller bubble of the place.
            double through = 0;
            for (double R : kept) {
                const double covered = fillAlpha * share(R + grown - reach);
                if (covered <= 0) break;
                through += std::log1p(-std::min(covered, 1 - 1e-12));
                if (through < leftThrough) break;
            }
            if (through < leftThrough) {
                buried = true;
                out[i] = true;
                continue;
            }
            if (sameDiameter >= copies) {
                out[i] = true;
                continue;
            }
            kept.push_back(r);
            ++sameDiameter;
            if (kept.size() < enough) continue;
            filled = kept[enough - 1] - diagonal;
            // From the fills outwards through the outlines' bands, smallest first, while they meet.
            reached = filled;
            if (bands)
                for (auto it = kept.rbegin(); it != kept.rend() && *it - half <= reached; ++it)
                    reached = std::max(reached, *it + half - diagonal);
        }
    }
    return out;
}

}  // namespace

std::vector<bool> leftOut(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                          double perUnit, double fillAlpha, double lineWidth, double cellsAlong, double outlineAlpha) {
    const std::size_t n = std::min(centres.size(), diameters.size());
    std::vector<bool> out(n, false);
    if (!(perUnit > 0) || !std::isfinite(perUnit) || !(1 - std::clamp(fillAlpha, 0.0, 1.0) < 1) || !(area.width > 0) ||
        !(area.height > 0))
        return out;
    // Coverings until under half a level shows through; a wider cell only keeps more.
    const std::uint8_t enough = layersThatHide(fillAlpha);
    const double cell = std::max(1 / perUnit, std::max(area.width, area.height) / std::max(cellsAlong, 1.0));
    const double columnsD = std::ceil(area.width / cell), rowsD = std::ceil(area.height / cell);
    if (!(columnsD <= mostCells && rowsD <= mostCells)) return out;
    const auto columns = static_cast<long long>(columnsD), rows = static_cast<long long>(rowsD);
    const double x0 = area.minX(), y0 = area.minY();
    const std::vector<bool> copies = insideOthers(centres, diameters, n, 1 / perUnit, std::clamp(fillAlpha, 0.0, 1.0),
                                                  lineWidth, outlineAlpha >= 1, enough, copiesShown(fillAlpha));

    // Strips of columns with a cover each; a bubble no strip keeps is left out (one kept for
    // another strip's sake is not counted where covered: more kept, never less).
    struct Strip {
        long long first, last;  // columns of the area, both included
        Cover cover;
        std::vector<std::size_t> kept;
    };
    const std::size_t threads =
        n < fewestTestedInStrips || n >= 0xffffffffu ? 1 : std::min(usableProcessors(), mostTestingThreads);
    const long long stripCount = std::clamp<long long>(columns / narrowestStrip, 1, static_cast<long long>(threads));
    // Strips of about as many bubbles each, from the columns of a sample of the centres.
    std::vector<long long> sampled;
    if (stripCount > 1) {
        sampled.reserve(n / sampleEvery + 1);
        for (std::size_t i = 0; i < n; i += sampleEvery)
            if (std::isfinite(centres[i].x))
                sampled.push_back(std::clamp<long long>(floorOf(std::clamp((centres[i].x - x0) / cell, -1.0, columnsD)),
                                                        0, columns - 1));
        std::sort(sampled.begin(), sampled.end());
    }
    std::deque<Strip> strips;
    long long first = 0;
    for (long long k = 0; k < stripCount && first < columns; ++k) {
        long long last = columns - 1;
        if (k + 1 < stripCount && !sampled.empty()) {
            const long long split =
                sampled[sampled.size() * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(stripCount)];
            last = std::clamp(split, first + narrowestStrip - 1, columns - 1);
        }
        strips.push_back({first, last, Cover(last - first + 1, rows, enough), {}});
        first = last + 1;
    }

    // From a centre to the nearest point of a row of cells, along y.
    auto rowGap = [&](Point c, long long row) {
        const double rowTop = y0 + static_cast<double>(row) * cell;
        return c.y < rowTop ? rowTop - c.y : c.y > rowTop + cell ? c.y - rowTop - cell : 0.0;
    };
    // The cells a bubble may paint (disc, half its outline, a pixel) from column `left` to
    // `right`, as visit(row, first, last) until that returns false.
    auto reachRows = [&](Point c, double r, long long left, long long right, auto&& visit) {
        const double reach = r + lineWidth / 2 + cell;
        const long long top = std::max(0LL, floorOf((c.y - reach - y0) / cell));
        const long long bottom = std::min(rows - 1, floorOf((c.y + reach - y0) / cell));
        for (long long row = top; row <= bottom; ++row) {
            // The disc's half width at the row's point nearest to the centre.
            const double dy = rowGap(c, row);
            if (dy >= reach) continue;
            const double half = std::sqrt(reach * reach - dy * dy);
            const long long first = std::max(left, floorOf((c.x - half - x0) / cell));
            const long long last = std::min(right, floorOf((c.x + half - x0) / cell));
            if (first <= last && !visit(row, first, last)) return false;
        }
        return true;
    };
    // The cells its fill covers with a pixel to spare on every side.
    auto innerRows = [&](Point c, double r, long long left, long long right, auto&& visit) {
        const double inner = r - cell;
        if (!(inner > cell)) return;
        const long long top = std::max(0LL, ceilOf((c.y - inner - y0) / cell));
        const long long bottom = std::min(rows - 1, floorOf((c.y + inner - y0) / cell) - 1);
        for (long long row = top; row <= bottom; ++row) {
            const double rowTop = y0 + static_cast<double>(row) * cell;
            const double dy = std::max(std::abs(rowTop - cell - c.y), std::abs(rowTop + 2 * cell - c.y));
            if (dy >= r) continue;
            const double half = std::sqrt(r * r - dy * dy);
            const long long first = std::max(left, ceilOf((c.x - half + cell - x0) / cell));
            const long long last = std::min(right, floorOf((c.x + half - cell - x0) / cell) - 1);
            if (first <= last) visit(row, first, last);
        }
    };
    // Whether the blocks holding all the bubble may paint in the strip are covered enough: its
    // square's first, then per row of blocks the widest span reachRows finds, a cell more at each
    // end (found by multiplying, which can be a cell off).
    const double perCell = 1 / cell;
    auto coveredQuickly = [&](const Strip& strip, Point c, double r) {
        const double reach = r + lineWidth / 2 + cell;
        const long long left = std::max(strip.first, floorOf((c.x - reach - x0) / cell)) - strip.first;
        const long long right = std::min(strip.last, floorOf((c.x + reach - x0) / cell)) - strip.first;
        const long long top = std::max(0LL, floorOf((c.y - reach - y0) / cell));
        const long long bottom = std::min(rows - 1, floorOf((c.y + reach - y0) / cell));
        if (left > right || top > bottom) return false;
        if (strip.cover.blocksCovered(left, right, top, bottom)) return true;
        for (long long blockRow = top / Cover::blockSide; blockRow <= bottom / Cover::blockSide; ++blockRow) {
            // Rows on one side of the centre lie further from it the further out they are.
            const long long firstRow = blockRow * Cover::blockSide, lastRow = firstRow + Cover::blockSide - 1;
            const double bandTop = y0 + static_cast<double>(firstRow) * cell;
            const double dy = c.y >= bandTop && c.y <= y0 + static_cast<double>(lastRow + 1) * cell
                                  ? 0.0
                                  : std::min(rowGap(c, firstRow), rowGap(c, lastRow));
            if (dy >= reach) continue;
            const double half = std::sqrt(reach * reach - dy * dy);
            const long long first = std::max(strip.first, floorOf((c.x - half - x0) * perCell) - 1) - strip.first;
            const long long last = std::min(strip.last, floorOf((c.x + half - x0) * perCell) + 1) - strip.first;
            if (first > last) continue;
            if (!strip.cover.blocksCovered(first, last, firstRow, firstRow)) return false;
        }
        return true;
    };
    auto usable = [&](std::size_t i) {
        const Point c = centres[i];
        const double r = diameters[i] / 2;
        return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(r) && std::abs(c.x - x0) < 1e7 * cell &&
               std::abs(c.y - y0) < 1e7 * cell && r < 1e7 * cell;
    };

    // The columns a bubble may paint, a column to spare each side; right < left for one no strip tests.
    struct Span {
        std::int32_t left, right;
    };
    auto spanOf = [&](std::size_t i) -> Span {
        if (!usable(i) || (!copies.empty() && copies[i])) return {1, 0};
        const double reach = diameters[i] / 2 + lineWidth / 2 + cell;
        auto column = [&](long long c) { return static_cast<std::int32_t>(std::clamp<long long>(c, -1, columns)); };
        return {column(floorOf((centres[i].x - reach - x0) * perCell) - 1),
                column(floorOf((centres[i].x + reach - x0) * perCell) + 1)};
    };
    // With several strips, each bubble's columns are found first, on threads.
    TaskControl::check();
    MarkBuffer<Span> spans(strips.size() > 1 ? n : 0);
    const StopCheck::Shared stop;
    if (!spans.empty())
        inStretches(n, 1 << 16, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to && !stop.stoppedAt(i, StopCheck::values); ++i) spans[i] = spanOf(i);
        });
    TaskControl::check();
    onThreads(strips.size(), [&](std::size_t t) {
        Strip& strip = strips[t];
        // Deep inside the cover a bubble is found covered from its centre's distance to the
        // nearest block not covered, found again now and then as the cover grows.
        constexpr float none = 1e30f;
        std::vector<float> distances;
        std::size_t testsSince = 0, keptSince = 0, missedSince = 0;
        const double blockCells = static_cast<double>(Cover::blockSide);
        const std::size_t blockCount = static_cast<std::size_t>(strip.cover.blockColumns() * strip.cover.blockRows());
        // A centre outside the strip is looked up in the nearest block, its distance added.
        const long long blockColumns = strip.cover.blockColumns(), blockRows = strip.cover.blockRows();
        const double perBlock = perCell / blockCells, firstBlock = static_cast<double>(strip.first) / blockCells;
        auto coveredByDistance = [&](Point c, double r) {
            if (distances.empty()) return false;
            // In blocks, from the strip's first column and the area's top.
            const double x = (c.x - x0) * perBlock - firstBlock, y = (c.y - y0) * perBlock;
            const long long bx = floorOf(x), by = floorOf(y);
            double beyond = 0;  // in cells, from the centre to the block looked up
            long long cx = bx, cy = by;
            if (bx < 0 || by < 0 || bx >= blockColumns || by >= blockRows) {
                if (!(std::abs(x) < 1e7 && std::abs(y) < 1e7)) return false;
                cx = std::clamp(bx, 0LL, blockColumns - 1), cy = std::clamp(by, 0LL, blockRows - 1);
                const double outX = std::max({0.0, static_cast<double>(cx) - x, x - static_cast<double>(cx) - 1}),
                             outY = std::max({0.0, static_cast<double>(cy) - y, y - static_cast<double>(cy) - 1});
                beyond = std::sqrt(outX * outX + outY * outY) * blockCells;
            }
            // With two cells to spare for the rounding of the row spans the full test looks at.
            return distances[static_cast<std::size_t>(cy * blockColumns + cx)] >
                   (r + lineWidth / 2 + cell) * perCell + 2 + beyond;
        };
        auto test = [&](std::size_t i) {
            const Point c = centres[i];
            const double r = diameters[i] / 2;
            if (keptSince > 0 && missedSince >= 256 && testsSince >= std::max<std::size_t>(8192, blockCount)) {
                strip.cover.uncoveredDistances(distances, none);
                // Points of blocks d apart (centre to centre) are at least d - √2 apart.
                for (float& d : distances)
                    d = d >= none
                            ? none
                            : static_cast<float>((std::sqrt(static_cast<double>(d)) - std::sqrt(2.0)) * blockCells);
                testsSince = keptSince = missedSince = 0;
            }
            ++testsSince;
            if (coveredByDistance(c, r)) return;
            if (coveredQuickly(strip, c, r) ||
                reachRows(c, r, strip.first, strip.last, [&](long long row, long long first, long long last) {
                    return strip.cover.covered(row, first - strip.first, last - strip.first);
                })) {
                ++missedSince;
                return;
            }
            strip.kept.push_back(i);
            ++keptSince;
            innerRows(c, r, strip.first, strip.last, [&](long long row, long long first, long long last) {
                strip.cover.cover(row, first - strip.first, last - strip.first);
            });
        };
        for (std::size_t i = 0; i < n && !stop.stoppedAt(i, StopCheck::shapes); ++i) {
            const Span s = spans.empty() ? spanOf(i) : spans[i];
            if (s.right >= strip.first && s.left <= strip.last && s.left <= s.right) test(i);
        }
    });
    TaskControl::check();
    // Every usable bubble no strip kept is left out.
    std::vector<bool> keptByAStrip(n, false);
    for (const Strip& strip : strips)
        for (const std::size_t i : strip.kept) keptByAStrip[i] = true;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i) {
        if (keptByAStrip[i])
            kept.push_back(i);
        else
            out[i] = usable(i);
    }

    // A span of cells across the strips, as visit(strip, first, last) in the strip's own columns.
    auto acrossStrips = [&](long long first, long long last, auto&& visit) {
        for (Strip& strip : strips) {
            const long long a = std::max(first, strip.first), b = std::min(last, strip.last);
            if (a <= b && !visit(strip, a - strip.first, b - strip.first)) return false;
        }
        return true;
    };
    // Bubbles kept early for want of others go where one more than enough others cover them:
    // every cell keeps enough, so what was left out stays covered.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        StopCheck::at(static_cast<std::size_t>(it - kept.rbegin()), StopCheck::shapes);
        const Point c = centres[*it];
        const double r = diameters[*it] / 2;
        if (!reachRows(c, r, 0, columns - 1, [&](long long row, long long first, long long last) {
                return acrossStrips(first, last, [&](Strip& strip, long long a, long long b) {
                    return strip.cover.covered(row, a, b, true);
                });
            }))
            continue;
        out[*it] = true;
        innerRows(c, r, 0, columns - 1, [&](long long row, long long first, long long last) {
            acrossStrips(first, last, [&](Strip& strip, long long a, long long b) {
                strip.cover.cover(row, a, b, true);
                return true;
            });
        });
    }
    return out;
}

std::vector<bool> leftOutInAnyOrder(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                                    double perUnit, double fillAlpha, double lineWidth, double outlineAlpha,
                                    double cellsAlong) {
    // A step of the golden section of the count, prime to it, visits each mark once.
    const std::size_t n = std::min(centres.size(), diameters.size());
    if (n < 2) return leftOut(centres, diameters, area, perUnit, fillAlpha, lineWidth, cellsAlong, outlineAlpha);
    auto step = static_cast<std::size_t>(0.6180339887498949 * static_cast<double>(n));
    while (std::gcd(step, n) != 1) ++step;
    std::vector<Point> spread(n);
    std::vector<double> across(n);
    for (std::size_t k = 0, at = 0; k < n; ++k, at = (at + step) % n)
        spread[k] = centres[at], across[k] = diameters[at];
    const std::vector<bool> left =
        leftOut(spread, across, area, perUnit, fillAlpha, lineWidth, cellsAlong, outlineAlpha);
    std::vector<bool> out(n, false);
    for (std::size_t k = 0, at = 0; k < n; ++k, at = (at + step) % n) out[at] = left[k];
    return out;
}

double cellsAlongFor(const Rect& area, double smallest) {
    constexpr double cellsPerMark = 48, most = 4096;
    const double along = std::max(area.width, area.height) * cellsPerMark / smallest;
    return std::isfinite(along) ? std::clamp(along, cellsAlongAtMost, most) : (smallest > 0 ? cellsAlongAtMost : most);
}

}  // namespace lumetrax::MarkCover
