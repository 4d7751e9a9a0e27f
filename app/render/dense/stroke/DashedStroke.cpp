#include "app/render/dense/stroke/DashedStroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::DashedStroke {

std::optional<Pattern> Pattern::of(const std::vector<double>& dash) {
    if (dash.empty()) return std::nullopt;
    Pattern p;
    p.lengths = dash;
    if (dash.size() % 2 == 1) p.lengths.insert(p.lengths.end(), dash.begin(), dash.end());
    for (double d : p.lengths) {
        if (!(d >= 0) || !std::isfinite(d)) return std::nullopt;
        p.period += d;
    }
    if (!(p.period > 0) || !std::isfinite(p.period)) return std::nullopt;
    return p;
}

using StrokeCover::along;
using StrokeCover::distance;

namespace {

// The dashes of a segment starting `phase` into the pattern, up to `limit`: visit(lo, hi, begun,
// ends). A dash of no length counts where 0 ≤ it < limit, or at `limit` where `closing`.
template <class Visit>
void dashesOf(const Pattern& pattern, double phase, double limit, bool closing, Visit visit) {
    pattern.forDashes(-phase, limit, [&](double edge, double on) {
        const double lo = std::max(edge, 0.0), hi = std::min(edge + on, limit);
        const bool shows = on > 0 ? lo < hi || (lo == hi && edge >= 0 && edge < limit)
                                  : edge >= 0 && (edge < limit || (closing && edge <= limit));
        if (shows) visit(lo, hi, edge < 0, edge + on <= limit);
    });
}

// Columns per unit a stretch is gathered in: the grid's, or a quarter line wide where wider (the
// dashes of neighbouring columns overlap across them anyway).
double columnsFor(double cellsPerUnit, double width) {
    const double quarter = std::isfinite(width) && std::abs(width) > 0 ? 4 / std::abs(width) : cellsPerUnit;
    return std::min(cellsPerUnit, quarter);
}

class Thinner {
public:
    Thinner(const Pen& pen, double cellsPerUnit, Thinned& out, const StopCheck::Shared& stop)
        : stop_(stop),
          pattern_(pen.pattern),
          perUnit_(columnsFor(cellsPerUnit, pen.width)),
          grid_(cellsPerUnit),
          cell_(1 / cellsPerUnit),
          reach_(pen.cap == LineCap::butt ? 0 : 0.25 * std::abs(pen.width)),
          gap_(std::min(1 / cellsPerUnit, 0.25 * std::abs(pen.width))),
          dot_(0.25 * std::abs(pen.width)),
          out_(out) {}

    // Where `phase` is not the pattern's start, the dashes are cut here until it starts anew.
    void run(std::span<const Point> line, double phase = 0) {
        const std::size_t n = line.size();
        dashed_.assign(1, line[0]);
        if (phase > 0) phase_ = phase, pending_ = true, dashed_.clear();
        std::size_t i = 0;
        // Runs on the drawing's threads, which must not throw: a drawing let go of leaves here
        // and its own thread asks once they are done.
        for (std::size_t asked = 0; i < n; ++asked) {
            if (stop_.stoppedAt(asked, StopCheck::shapes)) return;
            const double c = column(line[i]);
            std::size_t j = i + 1;
            while (j < n && column(line[j]) == c) ++j;
            within(line.subspan(i, j - i));
            if (j < n) exact(line[j - 1], line[j], j + 1 == n);
            i = j;
        }
        closeDashed();
        flushSolid();
    }

private:
    double column(Point p) const { return std::floor(p.x * perUnit_); }

    // Points within one column: more than four are a stretch, fewer segments drawn as they are.
    void within(std::span<const Point> s) {
        if (s.size() > 4) return stretch(s);
        for (std::size_t k = 1; k < s.size(); ++k) exact(s[k - 1], s[k]);
    }

    double wrapped(double at) const {
        if (at < pattern_.period) return at;
        if (at < 4 * pattern_.period) {
            while (at >= pattern_.period) at -= pattern_.period;
            return at;
        }
        return std::fmod(at, pattern_.period);
    }

    void advance(double length) { phase_ = wrapped(phase_ + length); }

    void closeDashed() {
        if (dashed_.size() >= 2) out_.dashed.add(dashed_);
        dashed_.clear();
    }

    // A dash painted solid is thinned as a solid line (cut exactly, it would keep every row).
    void flushSolid() {
        if (!dash_.empty()) {
            if (PolylineReduction::reduce(dash_, grid_, thinnedDash_))
                out_.solid.add(thinnedDash_);
            else
                out_.solid.add(dash_);
        }
        dash_.clear();
    }

    // The dashes of a → b, starting `phase` into the pattern, cut up to `limit` and painted solid.
    void paint(Point a, Point b, double length, double phase, double limit, bool closing) {
        dashesOf(pattern_, phase, limit, closing, [&](double lo, double hi, bool begun, bool ends) {
            if (!(begun && !dash_.empty())) {
                flushSolid();
                dash_.push_back(along(a, b, length, lo));
            }
            dash_.push_back(along(a, b, length, hi));
            if (ends) flushSolid();
        });
    }

    void exact(Point a, Point b, bool closing = false) {
        const double length = distance(a, b);
        if (!pending_) {
            dashed_.push_back(b);
            advance(length);
            return;
        }
        const double toStart = phase_ > 0 ? pattern_.period - phase_ : 0;
        if (toStart > length) {
            paint(a, b, length, phase_, length, closing);
            advance(length);
            return;
        }
        paint(a, b, length, phase_, toStart, false);
        flushSolid();
        pending_ = false;
        drift_ = 0;
        const Point start = along(a, b, length, toStart);
        dashed_.assign(1, start);
        if (toStart < length) dashed_.push_back(b);
        advance(length);
    }

    void stretch(std::span<const Point> s) {
        const std::size_t m = s.size();
        double whole = 0;
        for (std::size_t k = 1; k < m; ++k) whole += distance(s[k - 1], s[k]);
        std::size_t low = 0, high = 0;
        for (std::size_t k = 1; k < m; ++k) {
            if (s[k].y < s[low].y) low = k;
            if (s[k].y > s[high].y) high = k;
        }
        std::size_t keep[4] = {0, std::min(low, high), std::max(low, high), m - 1};
        const auto kept = static_cast<std::size_t>(std::unique(keep, keep + 4) - keep);
        double thinned = 0;
        for (std::size_t k = 1; k < kept; ++k) thinned += distance(s[keep[k - 1]], s[keep[k]]);
        const double lost = whole - thinned;
        const bool smooth = lost <= smoothLoss * cell_;
        if (smooth && !pending_ && drift_ + lost <= mostDrift * cell_) {
            for (std::size_t k = 1; k < kept; ++k) dashed_.push_back(s[keep[k]]);
            drift_ += lost;
            advance(whole);
            return;
        }
        if (smooth) {
            // Once the losses add up, the pattern starts anew in a kept stretch, thinned again after.
            if (!pending_) closeDashed(), pending_ = true;
            std::size_t k = 1;
            for (; k < m && pending_; ++k) exact(s[k - 1], s[k]);
            if (k < m) within(s.subspan(k - 1));
            return;
        }
        // The heights each dash paints, caps included, gathered into runs. A long segment whose
        // dashes stand apart (a spike out of the column's band) is drawn dashed on its own.
        flushSolid();
        spans_.clear();
        starts_.assign(m, 0);
        double at = phase_;
        for (std::size_t k = 1; k < m; ++k) {
            const Point a = s[k - 1], b = s[k];
            const double length = distance(a, b);
            starts_[k] = at;
            const double rise = length > 0 ? (b.y - a.y) / length : 0;
            const double run = length > 0 ? (b.x - a.x) / length : 0;
            dashesOf(pattern_, at, length, false, [&](double lo, double hi, bool, bool) {
                const double y0 = a.y + lo * rise, y1 = a.y + hi * rise;
                spans_.push_back({std::min(y0, y1), std::max(y0, y1), k, {a.x + lo * run, y0}, {a.x + hi * run, y1}});
            });
            at = wrapped(at + length);
        }
        order();
        // Each run taken into the one before where it lies within the gap.
        auto gather = [&](std::size_t count, auto runAt, std::vector<Run>& out) {
            out.clear();
            for (std::size_t k = 0; k < count; ++k) {
                const Run run = runAt(k);
                if (!out.empty() && run.lo - reach_ <= out.back().hi + reach_ + gap_) {
                    Run& last = out.back();
                    last.lo = std::min(last.lo, run.lo), last.hi = std::max(last.hi, run.hi), last.end = run.end;
                    continue;
                }
                out.push_back(run);
            }
        };
        auto ofSpan = [&](std::size_t k) { return Run{spans_[k].lo, spans_[k].hi, k, k + 1}; };
        gather(spans_.size(), ofSpan, spanRuns_);
        // A run started in a bucket by a dash high in it may reach down to the run before.
        auto ofRun = [&](std::size_t k) { return spanRuns_[k]; };
        gather(spanRuns_.size(), ofRun, runs_);
        constexpr std::size_t fewest = 3;  // dashes standing apart that make a segment drawn dashed
        alone_.assign(m, 0);
        for (const Run& run : runs_)
            if (run.end - run.begin <= 2)
                for (std::size_t i = run.begin; i < run.end; ++i) ++alone_[spans_[i].segment];
        auto apart = [&](std::size_t segment) { return alone_[segment] >= fewest; };
        auto drawn = [&](const Run& run) {
            bool shown = run.end - run.begin > 2;
            for (std::size_t i = run.begin; i < run.end && !shown; ++i) shown = !apart(spans_[i].segment);
            return shown;
        };
        // Where that takes more points than the stretch has (few long segments side by side), the
        // stretch is kept as it is.
        std::size_t points = 0;
        for (const Run& run : runs_)
            if (drawn(run)) points += asTheyAre(run) ? 2 * (run.end - run.begin) : 2;
        for (std::size_t k = 1; k < m; ++k) points += apart(k) ? 6 : 0;
        if (points >= m) {
            for (std::size_t k = 1; k < m; ++k) exact(s[k - 1], s[k]);
            return;
        }
        for (const Run& run : runs_) {
            if (!drawn(run)) continue;
            // A dash or two drawn as they are; more, or two dots, as the heights covered at mean X.
            if (asTheyAre(run)) {
                for (std::size_t i = run.begin; i < run.end; ++i) {
                    const Point piece[2] = {spans_[i].from, spans_[i].to};
                    out_.solid.add(piece);
                }
                continue;
            }
            double x = 0;
            for (std::size_t i = run.begin; i < run.end; ++i) x += spans_[i].from.x + spans_[i].to.x;
            x /= 2 * static_cast<double>(run.end - run.begin);
            const Point piece[2] = {{x, run.lo}, {x, run.hi}};
            out_.solid.add(piece);
        }
        for (std::size_t k = 1; k < m; ++k) {
            if (!apart(k)) continue;
            const Point a = s[k - 1], b = s[k];
            const double length = distance(a, b);
            const double toStart = starts_[k] > 0 ? pattern_.period - starts_[k] : 0;
            paint(a, b, length, starts_[k], std::min(toStart, length), false);
            flushSolid();
            if (toStart < length) {
                const Point rest[2] = {along(a, b, length, toStart), b};
                out_.dashed.add(rest);
            }
        }
        if (!pending_) closeDashed(), pending_ = true;
        advance(whole);
        if (pending_ && phase_ == 0) {
            pending_ = false;
            drift_ = 0;
            dashed_.assign(1, s[m - 1]);
        }
    }

    // The dashes' heights by buckets as tall as the widest gap a run bridges: a dash in the bucket
    // of a run's dash lies within that gap of the run.
    void order() {
        if (spans_.size() < 2) return;
        const double bucket = gap_ + 2 * reach_;
        double low = INFINITY, high = -INFINITY;
        for (const Span& span : spans_) low = std::min(low, span.lo), high = std::max(high, span.lo);
        const double buckets = bucket > 0 ? std::floor((high - low) / bucket) + 1 : INFINITY;
        if (!(buckets >= 1 && buckets <= 4.0 * static_cast<double>(spans_.size()) + 1024)) {
            std::sort(spans_.begin(), spans_.end(), [](const Span& p, const Span& q) { return p.lo < q.lo; });
            return;
        }
        counts_.assign(static_cast<std::size_t>(buckets) + 1, 0);
        auto of = [&](const Span& span) { return static_cast<std::size_t>((span.lo - low) / bucket); };
        for (const Span& span : spans_) ++counts_[of(span) + 1];
        for (std::size_t k = 1; k < counts_.size(); ++k) counts_[k] += counts_[k - 1];
        ordered_.resize(spans_.size());
        for (const Span& span : spans_) ordered_[counts_[of(span)]++] = span;
        spans_.swap(ordered_);
    }

    // Length a thinned stretch may lose and stay dashed, per stretch and since the pattern's start.
    static constexpr double smoothLoss = 1.0 / 16;
    static constexpr double mostDrift = 0.25;

    const StopCheck::Shared& stop_;
    const Pattern& pattern_;
    double perUnit_, grid_, cell_;
    double reach_, gap_, dot_;
    Thinned& out_;
    double phase_ = 0;  // where the pattern stands at the current point
    double drift_ = 0;  // length lost by the dashed path since the pattern last started anew
    bool pending_ = false;
    std::vector<Point> dashed_;  // the dashed subpath being made
    std::vector<Point> dash_;    // a dash being cut, painted solid
    std::vector<Point> thinnedDash_;
    struct Span {
        double lo, hi;
        std::size_t segment;
        Point from, to;
    };
    std::vector<Span> spans_, ordered_;
    struct Run {
        double lo, hi;
        std::size_t begin, end;  // its dashes in spans_
    };
    std::vector<Run> spanRuns_, runs_;
    std::vector<std::size_t> counts_;
    std::vector<double> starts_;  // where the pattern stands at the start of each segment of a stretch
    std::vector<std::uint32_t> alone_;

    // Drawn as they are: one dash, or two not both dots (two close dots paint nearly all between).
    bool asTheyAre(const Run& run) const {
        const std::size_t count = run.end - run.begin;
        if (count == 1) return true;
        if (count > 2) return false;
        for (std::size_t i = run.begin; i < run.end; ++i)
            if (distance(spans_[i].from, spans_[i].to) > dot_) return true;
        return false;
    }
};

}  // namespace

bool thin(std::span<const Point> line, const Pen& pen, double cellsPerUnit, Thinned& out, std::size_t pointsPerPart) {
    const std::size_t n = line.size();
    if (n <= 4 || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || !(pen.pattern.period > 0)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        StopCheck::at(i, StopCheck::values);
        if (!std::isfinite(line[i].x) || !std::isfinite(line[i].y) || !(std::abs(line[i].x * cellsPerUnit) < 1e15))
            return false;
    }
    const double columns = columnsFor(cellsPerUnit, pen.width);
    bool dense = false;
    for (std::size_t i = 0, asked = 0; i < n && !dense; ++asked) {
        StopCheck::at(asked, StopCheck::values);
        const double c = std::floor(line[i].x * columns);
        std::size_t j = i + 1;
        while (j < n && std::floor(line[j].x * columns) == c) ++j;
        dense = j - i > 4;
        i = j;
    }
    if (!dense) return false;
    const std::size_t threads = threadsFor(n, pointsPerPart);
    const StopCheck::Shared stop;
    if (threads <= 1) {
        Thinner(pen, cellsPerUnit, out, stop).run(line);
        TaskControl::check();
        return true;
    }
    std::vector<std::size_t> cuts{0};
    for (std::size_t t = 1; t < threads; ++t) {
        std::size_t i = std::max(n * t / threads, cuts.back() + 1);
        while (i < n && std::floor(line[i].x * columns) == std::floor(line[i - 1].x * columns)) ++i;
        if (i + 1 < n) cuts.push_back(i);
    }
    cuts.push_back(n - 1);
    const std::size_t parts = cuts.size() - 1;
    std::vector<double> lengths(parts, 0);
    std::vector<Thinned> thinned(parts);
    auto partOf = [&](std::size_t k) { return line.subspan(cuts[k], cuts[k + 1] - cuts[k] + 1); };
    onThreads(parts, [&](std::size_t k) {
        const std::span<const Point> part = partOf(k);
        for (std::size_t i = 1; i < part.size(); ++i) lengths[k] += distance(part[i - 1], part[i]);
    });
    std::vector<double> phases(parts, 0);
    for (std::size_t k = 1; k < parts; ++k) phases[k] = std::fmod(phases[k - 1] + lengths[k - 1], pen.pattern.period);
    onThreads(parts, [&](std::size_t k) { Thinner(pen, cellsPerUnit, thinned[k], stop).run(partOf(k), phases[k]); });
    TaskControl::check();
    for (const Thinned& part : thinned) {
        for (std::size_t k = 0; k < part.dashed.size(); ++k) out.dashed.add(part.dashed[k]);
        for (std::size_t k = 0; k < part.solid.size(); ++k) out.solid.add(part.solid[k]);
    }
    return true;
}

void cut(const StrokeCover::Polylines& lines, const Pattern& pattern, StrokeCover::Polylines& out) {
    if (!(pattern.period > 0)) return;
    std::vector<Point> dash;
    for (std::size_t k = 0; k < lines.size(); ++k)
        pattern.cut(lines[k], 0, dash, [&](std::span<const Point> piece) { out.add(piece); });
}

double periods(const StrokeCover::Polylines& lines, const Pattern& pattern) {
    if (!(pattern.period > 0)) return 0;
    double length = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::span<const Point> line = lines[k];
        for (std::size_t i = 1; i < line.size(); ++i) length += distance(line[i - 1], line[i]);
    }
    return length / pattern.period;
}

}  // namespace lumetrax::DashedStroke
