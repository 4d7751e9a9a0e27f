// The category names of an X axis in the room of their page: the forms tried in order, the
// shortened names when none holds them whole, and the thinned ones when even those meet.
#include "app/render/graph/page/NameRows.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

namespace {

// sin 45° = cos 45°.
const double diagonal = std::sqrt(0.5);
// Sizes between the tick font's and the floor: the floor and two between.
constexpr int sizeSteps = 3;
constexpr int mostLines = 3;

// The characters of a line but an ellipsis shortening it.
std::size_t charactersShown(const StyledText& line) {
    const std::string s = line.string();
    std::size_t n = UnicodeText::characterCount(s);
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, TextLines::ellipsis) == 0) --n;
    return n;
}

}  // namespace

NameRows::NameRows(const std::vector<MeasuredText>& names, const std::vector<double>& major, double clearance,
                   double levelDepth, double floorScale, bool below, bool above, const TextService& service)
    : names_(names),
      major_(major),
      clearance_(clearance),
      levelDepth_(levelDepth),
      floorScale_(std::isfinite(floorScale) ? std::clamp(floorScale, 0.1, 1.0) : 1.0),
      below_(below),
      above_(above),
      service_(service),
      count_(std::min(names.size(), major.size())) {
    std::vector<double> scales{1};
    if (floorScale_ < 1)
        for (int k = 1; k <= sizeSteps; ++k) scales.push_back(1 - (1 - floorScale_) * k / sizeSteps);
    for (double scale : scales)
        for (NameStand stand : {NameStand::level, NameStand::slanted, NameStand::upright})
            for (int lines = 1; lines <= mostLines; ++lines)
                forms_.push_back({lines > 1 && stand == NameStand::level ? NameStand::wrapped : stand, lines, scale});
}

Size NameRows::block(std::size_t i, const Form& form, bool bound) const {
    const Size level = names_[i].size;
    const double s = form.scale;
    if (form.lines == 1) return {level.width * s, level.height * s};
    if (bound && !wrapsMade_) {
        // Before the names are broken: no line of a wrap is narrower than an even share of the
        // name less a blank (less than a line's height), and the wrap is at least one line high.
        return {std::max(0.0, level.width / form.lines - level.height) * s, level.height * s};
    }
    const TextLines::Wrap& wrap = wraps_[i][static_cast<std::size_t>(form.lines - 2)];
    return {wrap.widest * s, static_cast<double>(wrap.lineCount()) * pieces_[i].height * s};
}

NameRows::Needs NameRows::needs(const Form& form, const std::vector<std::optional<double>>& positions, const Room& room,
                                bool bound) const {
    Needs out;
    const double c = clearance_ * form.scale;
    out.leftmost = INFINITY;
    out.rightmost = -INFINITY;
    std::optional<std::size_t> previous;
    Size previousBlock;
    for (std::size_t i : drawn_) {
        const Size b = block(i, form, bound);
        if (previous) {
            double need = 0;
            switch (form.stand) {
                case NameStand::level:
                case NameStand::wrapped:
                    need = (previousBlock.width + b.width) / 2 + c;
                    break;
                case NameStand::slanted:
                    // Turned names stand side by side as bands as thick as their blocks are high.
                    need = ((previousBlock.height + b.height) / 2 + c) / diagonal;
                    break;
                case NameStand::upright:
                    need = (previousBlock.height + b.height) / 2 + c;
                    break;
            }
            if (*positions[i] - *positions[*previous] < need) return out;
        }
        previous = i;
        previousBlock = b;
        out.depth = std::max(out.depth, TickLabelFit::depth(form.stand, b));
        for (bool side : {true, false}) {
            if (!(side ? below_ : above_)) continue;
            const auto [left, right] = TickLabelFit::reach(form.stand, b, side);
            out.leftmost = std::min(out.leftmost, *positions[i] - left);
            out.rightmost = std::max(out.rightmost, *positions[i] + right);
        }
    }
    out.fits = (!below_ || out.depth <= room.below) && (!above_ || out.depth <= room.above) &&
               (drawn_.empty() || (out.leftmost >= room.left && out.rightmost <= room.right));
    return out;
}

void NameRows::makePieces() {
    if (piecesMade_) return;
    piecesMade_ = true;
    pieces_.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) pieces_.push_back(TextLines::pieces(names_[i].text, service_));
}

void NameRows::makeWraps() {
    makePieces();
    wrapsMade_ = true;
    wraps_.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i)
        wraps_.push_back({TextLines::narrowest(pieces_[i], 2), TextLines::narrowest(pieces_[i], 3)});
}

std::shared_ptr<const NameRows::Shortened> NameRows::shortenedSet(NameStand stand, int lines, double width) {
    for (const std::shared_ptr<const Shortened>& made : shortened_)
        if (made->stand == stand && made->lines == lines && made->width == width && made->drawn == drawn_) return made;
    makePieces();
    auto made = std::make_shared<Shortened>(Shortened{stand, lines, width, drawn_, {}, 0});
    made->names.resize(count_);
    for (std::size_t i : drawn_) {
        made->names[i] = shortenedLines(i, lines, width);
        for (const MeasuredText& line : made->names[i]) made->shown += charactersShown(line.text);
    }
    // Few ways are asked for in one layout; the oldest goes first should many be.
    if (shortened_.size() >= 16) shortened_.erase(shortened_.begin());
    shortened_.push_back(made);
    return made;
}

std::vector<MeasuredText> NameRows::linesOf(std::size_t i, const Form& form) const {
    if (form.lines == 1) return {TextLines::scaled(names_[i], form.scale)};
    std::vector<MeasuredText> lines =
        TextLines::lines(names_[i].text, pieces_[i], wraps_[i][static_cast<std::size_t>(form.lines - 2)], service_);
    // Text is measured without hinting: its size is in proportion to the font's.
    if (form.scale != 1)
        for (MeasuredText& line : lines) line = TextLines::scaled(line, form.scale);
    return lines;
}

std::vector<MeasuredText> NameRows::shortenedLines(std::size_t i, int lines, double width) const {
    // The pieces measured at the tick font's size, in proportion at the floor's.
    const StyledText small = TextLines::scaled(names_[i].text, floorScale_);
    TextLines::Pieces p = pieces_[i];
    for (double& w : p.widths) w *= floorScale_;
    for (double& w : p.blanks) w *= floorScale_;
    p.height *= floorScale_;
    const TextLines::Wrap wrap = TextLines::narrowest(p, lines);
    if (wrap.widest <= width) return TextLines::lines(small, p, wrap, service_);
    return TextLines::filled(small, p, lines, width, service_);
}

NameRows::Reading NameRows::reading(const Shortened& set) const {
    // Each drawn name as it reads: its lines run together without their blanks, lower case.
    struct Read {
        std::string stem;
        std::string whole;
        bool cut = false;
    };
    auto plain = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' '; });
        return UnicodeText::lowercased(s);
    };
    std::vector<Read> read;
    for (std::size_t i : set.drawn) {
        const std::vector<MeasuredText>& lines = set.names[i];
        if (lines.empty()) return Reading::short_;
        Read r;
        for (const MeasuredText& line : lines) {
            std::string s = line.text.string();
            if (s.size() >= 3 && s.compare(s.size() - 3, 3, TextLines::ellipsis) == 0) {
                s.resize(s.size() - 3);
                r.cut = true;
            }
            r.stem += s;
        }
        r.stem = plain(std::move(r.stem));
        if (r.cut && UnicodeText::readingWidth(r.stem) < LabelRoom::fewestShown) return Reading::short_;
        r.whole = plain(names_[i].text.string());
        read.push_back(std::move(r));
    }
    // A shortened name reads alike another of a different name whose beginning it shows.
    for (std::size_t a = 0; a < read.size(); ++a) {
        if (!read[a].cut) continue;
        for (std::size_t b = 0; b < read.size(); ++b)
            if (b != a && read[b].whole != read[a].whole && read[b].stem.starts_with(read[a].stem))
                return Reading::alike;
    }
    return Reading::readable;
}

NameRows::Fewer NameRows::fewerNames(const std::vector<std::optional<double>>& positions, const Rect& plot,
                                     const Room& room) {
    Fewer out;
    // None drawn: the thinning starts past the last name.
    out.thinning = {count_ + 1, count_};
    const std::vector<std::size_t> all = drawn_;
    if (all.empty()) return out;
    makePieces();
    const double depthRoom = std::min(below_ ? room.below : INFINITY, above_ ? room.above : INFINITY);
    const double c = clearance_ * floorScale_;
    double h = 0, widths = 0, letters = 0;
    for (std::size_t i : all) {
        h = std::max(h, names_[i].size.height * floorScale_);
        widths += names_[i].size.width * floorScale_;
        letters += static_cast<double>(UnicodeText::readingWidth(names_[i].text.string()));
    }
    if (!(h > 0)) return out;
    const double perLetter = letters > 0 ? std::max(widths / letters, 1e-9) : h;
    // Across the axis a readable name takes at least a line's height where the depth holds its
    // fewest letters and the ellipsis upright, else those letters level: every k-th name has
    // about k times the spacing of all, so fewer than that many are never tried.
    const double fewest = static_cast<double>(LabelRoom::fewestShown + 1) * perLetter;
    const double across = (depthRoom >= fewest ? h : fewest) + c;
    double spacing = INFINITY;
    for (std::size_t k = 1; k < all.size(); ++k)
        spacing = std::min(spacing, *positions[all[k]] - *positions[all[k - 1]]);
    std::size_t every = std::max<std::size_t>(leastEvery_, 1);
    if (spacing > 0 && std::isfinite(spacing))
        every = std::max(every, static_cast<std::size_t>(std::min(1e9, std::floor(across / spacing))));
    const double floorScale = forms_.back().scale;

    auto shown = [&](const LabelThinning& thinning) {
        drawn_.clear();
        for (std::size_t i : all)
            if (thinning.shows(i)) drawn_.push_back(i);
    };
    // The names shown, whole in a form at the floor size that holds them (only where some are
    // left out: all of them were tried so before), else shortened.
    auto whole = [&]() -> bool {
        for (std::size_t f = leastWhole_; f < forms_.size(); ++f) {
            const Form& form = forms_[f];
            if (form.scale != floorScale) continue;
            if (form.lines > 1 && !wrapsMade_) {
                if (!needs(form, positions, room, true).fits) continue;
                makeWraps();
            }
            if (!needs(form, positions, room, false).fits) continue;
            out.stand = form.stand;
            out.lines.assign(count_, {});
            for (std::size_t i : drawn_) out.lines[i] = linesOf(i, form);
            leastWhole_ = f;
            return true;
        }
        return false;
    };
    // Shortened: level lines as wide as the names' spacing allows, as many as the depth holds;
    // or upright lines as long as the depth, as many as the spacing holds. Of the two that read,
    // the one that shows more; where the characters' mean width makes one hold far more than the
    // other, only that one is set.
    auto shortened = [&](bool& alike) -> bool {
        double apart = plot.width;
        for (std::size_t k = 1; k < drawn_.size(); ++k)
            apart = std::min(apart, *positions[drawn_[k]] - *positions[drawn_[k - 1]]);
        struct Option {
            NameStand stand;
            int lines;
            double width;
            double holds = 0;
        };
        auto count = [](double n) { return n >= 1 ? static_cast<int>(std::min<double>(mostLines, n)) : 0; };
        std::array<Option, 2> options{
            Option{NameStand::level, count(std::floor(depthRoom / h)), apart - c},
            Option{NameStand::upright, count(std::floor((apart - c) / h)), std::min(depthRoom, 1e6 * h)}};
        double most = 0;
        for (Option& o : options) {
            o.holds = o.lines * std::floor(std::min(o.width, 1e6 * h) / perLetter);
            most = std::max(most, o.holds);
        }
        std::optional<Option> best;
        std::shared_ptr<const Shortened> bestSet;
        for (const Option& o : options) {
            // A line narrower than twice its height holds hardly two characters beside the
            // ellipsis.
            if (o.lines < 1 || !(o.width >= 2 * h) || o.holds < 0.8 * most) continue;
            // Widths a twentieth of a line apart set the names alike: the rounds of one layout,
            // which move the names' spacing by a little each, mostly find them set already.
            const double quantum = 0.05 * h;
            const double width = o.width < 1e6 * h ? std::floor(o.width / quantum) * quantum : o.width;
            std::shared_ptr<const Shortened> set = shortenedSet(o.stand, o.lines, width);
            const Reading r = reading(*set);
            alike = alike || r == Reading::alike;
            if (r != Reading::readable) continue;
            if (!bestSet || set->shown > bestSet->shown) {
                best = o;
                bestSet = std::move(set);
            }
        }
        if (!best) return false;
        out.stand = best->stand == NameStand::level && best->lines > 1 ? NameStand::wrapped : best->stand;
        out.lines = bestSet->names;
        return true;
    };

    // Every name, then every second, third … (past a dozen, a quarter more each time), each way
    // of leaving names out tried from the first name on, and from the next ones only where names
    // read alike.
    constexpr int mostTries = 24;
    int tries = 0;
    for (; every <= all.size() && tries < mostTries;
         every = every < 12 ? every + 1 : every + std::max<std::size_t>(1, every / 4)) {
        for (std::size_t first = 0; first < every && tries < mostTries; ++first) {
            const LabelThinning thinning{every, first};
            shown(thinning);
            if (drawn_.empty()) break;
            ++tries;
            bool alike = false;
            if (every > 1 && whole()) {
                leastEvery_ = every;
                out.thinning = thinning;
                drawn_ = all;
                return out;
            }
            if (shortened(alike)) {
                // Shortened names are never set whole again in a later round, where the plot
                // they narrowed would hold them no more.
                leastWhole_ = forms_.size();
                leastEvery_ = every;
                out.thinning = thinning;
                drawn_ = all;
                return out;
            }
            if (!alike) break;
        }
    }
    drawn_ = all;
    out.lines.clear();
    return out;
}

NameRows::Stand NameRows::stand(const PlotRenderer::Mapper& mx, const Rect& plot, const Room& room) {
    Stand out;
    out.positions.assign(count_, std::nullopt);
    drawn_.clear();
    for (std::size_t i = 0; i < count_; ++i)
        if (const std::optional<double> p = mx.map(major_[i]); p && withinFrame(*p, plot.minX(), plot.maxX())) {
            out.positions[i] = p;
            drawn_.push_back(i);
        }
    std::sort(drawn_.begin(), drawn_.end(),
              [&](std::size_t a, std::size_t b) { return *out.positions[a] < *out.positions[b]; });

    // The first form from the last one on that holds the names whole. Forms on several lines are
    // tried on the names' breaks only where a bound without them leaves the chance, so that
    // thousands of names that could never fit are never broken.
    std::optional<std::size_t> chosen;
    Needs got;
    for (std::size_t f = least_; f < forms_.size(); ++f) {
        const Form& form = forms_[f];
        if (form.lines > 1 && !wrapsMade_) {
            if (!needs(form, out.positions, room, true).fits) continue;
            makeWraps();
        }
        if (Needs n = needs(form, out.positions, room, false); n.fits) {
            chosen = f;
            got = n;
            break;
        }
    }
    least_ = chosen ? *chosen : forms_.size();

    auto lines = std::make_shared<std::vector<std::vector<MeasuredText>>>();
    if (chosen) {
        const Form& form = forms_[*chosen];
        out.fit.stand = form.stand;
        if (form.lines == 1 && form.scale == 1) {
            out.bottomDepth = out.topDepth = form.stand == NameStand::level ? levelDepth_ : got.depth;
            out.leftmost = got.leftmost;
            out.rightmost = got.rightmost;
            return out;
        }
        if (madeFor_ == chosen && madeDrawn_ == drawn_) {
            out.lines = made_;
        } else {
            lines->resize(count_);
            for (std::size_t i : drawn_) (*lines)[i] = linesOf(i, form);
            madeFor_ = chosen;
            madeDrawn_ = drawn_;
            made_ = lines;
            out.lines = lines;
        }
    } else {
        madeFor_.reset();
        least_ = forms_.size();
        Fewer fewer = fewerNames(out.positions, plot, room);
        out.fit.stand = fewer.stand;
        out.fit.thinning = fewer.thinning;
        *lines = std::move(fewer.lines);
        lines->resize(count_);
        out.lines = lines;
    }

    // Depth and reach of the names as set.
    out.leftmost = INFINITY;
    out.rightmost = -INFINITY;
    double depth = 0;
    for (std::size_t i : drawn_) {
        if (!out.fit.thinning.shows(i)) continue;
        const Size b = TextLines::blockSize((*out.lines)[i]);
        depth = std::max(depth, TickLabelFit::depth(out.fit.stand, b));
        for (bool side : {true, false}) {
            if (!(side ? below_ : above_)) continue;
            const auto [left, right] = TickLabelFit::reach(out.fit.stand, b, side);
            out.leftmost = std::min(out.leftmost, *out.positions[i] - left);
            out.rightmost = std::max(out.rightmost, *out.positions[i] + right);
        }
    }
    if (!std::isfinite(out.leftmost)) out.leftmost = out.rightmost = plot.midX();
    out.bottomDepth = out.topDepth = depth;
    return out;
}

TickLabelRow NameRows::row(const Stand& stand, bool below) const {
    TickLabelRow row;
    row.stand = stand.fit.stand;
    row.thinning = stand.fit.thinning;
    row.depth = below ? stand.bottomDepth : stand.topDepth;
    if (stand.lines) row.lines = *stand.lines;
    return row;
}

}  // namespace lumetrax
