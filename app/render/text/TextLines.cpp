// Setting one text within a length: its pieces between line-break opportunities, the narrowest
// wrap onto a few lines, the lines filled and the last one shortened, and the whole text set
// smaller, wrapped or shortened in that order.
#include "app/render/text/TextLines.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "core/model/UnicodeText.hpp"

namespace lumetrax::TextLines {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The font of the run that holds byte `at` of the text (the last run's past its end).
Font fontAt(const StyledText& text, std::size_t at) {
    std::size_t offset = 0;
    for (const TextRun& run : text.runs) {
        if (at < offset + run.text.size()) return run.font.value_or(Font::systemFont(12));
        offset += run.text.size();
    }
    return text.runs.empty() ? Font::systemFont(12) : text.runs.back().font.value_or(Font::systemFont(12));
}

// The text with an ellipsis after it, in its last run's style (the first run's when it is empty).
StyledText withEllipsis(StyledText text, const StyledText& source) {
    while (!text.runs.empty() && text.runs.back().text.empty()) text.runs.pop_back();
    if (text.runs.empty()) {
        TextRun run = source.runs.empty() ? TextRun{} : source.runs.front();
        run.text.clear();
        text.runs.push_back(std::move(run));
    }
    text.runs.back().text += ellipsis;
    return text;
}

// The width a line of the text takes: of one run, its advance alone, without the fonts' heights.
double widthOf(const StyledText& text, const TextService& service) {
    if (text.runs.size() == 1 && !text.runs.front().text.empty()) {
        const Font font = text.runs.front().font.value_or(Font::systemFont(12));
        if (std::isfinite(font.size) && font.size > 0) return service.width(text.runs.front().text, font);
    }
    return service.size(text).width;
}

// The size of the text's first run with a font (0 without one).
double firstSize(const StyledText& text) {
    for (const TextRun& run : text.runs)
        if (run.font) return run.font->size;
    return 0;
}

MeasuredText measured(StyledText text, const TextService& service) {
    const Size size = service.size(text);
    return {std::move(text), size};
}

}  // namespace

StyledText scaled(const StyledText& text, double scale) {
    StyledText out = text;
    for (TextRun& run : out.runs) {
        Font font = run.font.value_or(Font::systemFont(12));
        font.size *= scale;
        run.font = font;
        if (run.baselineOffset) *run.baselineOffset *= scale;
    }
    return out;
}

MeasuredText scaled(const MeasuredText& text, double scale) {
    return {scaled(text.text, scale), {text.size.width * scale, text.size.height * scale}};
}

StyledText slice(const StyledText& text, std::size_t from, std::size_t to) {
    StyledText out;
    std::size_t offset = 0;
    for (const TextRun& run : text.runs) {
        const std::size_t begin = std::max(from, offset), end = std::min(to, offset + run.text.size());
        if (begin < end) {
            TextRun part = run;
            part.text = run.text.substr(begin - offset, end - begin);
            out.runs.push_back(std::move(part));
        }
        offset += run.text.size();
        if (offset >= to) break;
    }
    return out;
}

double Pieces::lineWidth(std::size_t a, std::size_t b) const {
    double w = 0;
    for (std::size_t k = a; k < b; ++k) w += widths[k] + (k + 1 < b ? blanks[k] : 0);
    return w;
}

Pieces pieces(const StyledText& text, const TextService& service) {
    Pieces out;
    const std::string s = text.string();
    out.height = service.layout(text, false).size().height;
    // Blanks come in few kinds: each measured once per font.
    std::map<std::pair<std::string, double>, double> blankWidths;
    std::size_t from = 0;
    for (std::size_t end : UnicodeText::lineBreaks(s)) {
        std::size_t last = end;
        while (last > from && blank(s[last - 1])) --last;
        std::size_t first = from;
        while (first < last && blank(s[first])) ++first;
        if (first < last) {
            out.begins.push_back(first);
            out.ends.push_back(last);
            out.widths.push_back(widthOf(slice(text, first, last), service));
            double gap = 0;
            if (last < end) {
                const Font font = fontAt(text, last);
                const std::string blanks = s.substr(last, end - last);
                const auto key = std::pair{font.family + '\n' + blanks, font.size};
                auto found = blankWidths.find(key);
                if (found == blankWidths.end()) found = blankWidths.emplace(key, service.width(blanks, font)).first;
                gap = found->second;
            }
            out.blanks.push_back(gap);
        }
        from = end;
    }
    return out;
}

Wrap narrowest(const Pieces& p, int lines) {
    Wrap out;
    const std::size_t n = p.size();
    if (n == 0) return out;
    out.widest = p.lineWidth(0, n);
    if (lines <= 1 || n == 1) return out;
    // Lines filled in turn up to a width: the fewest lines any wrap needs at that width. The
    // narrowest width that needs no more than `lines` is found by halving, between the widest
    // piece and the whole text.
    auto greedy = [&](double width) {
        std::vector<std::size_t> starts;
        double w = p.widths[0];
        for (std::size_t k = 1; k < n; ++k) {
            const double with = w + p.blanks[k - 1] + p.widths[k];
            if (with > width) {
                starts.push_back(k);
                w = p.widths[k];
            } else {
                w = with;
            }
        }
        return starts;
    };
    double lo = *std::max_element(p.widths.begin(), p.widths.end()), hi = out.widest;
    if (greedy(lo).size() + 1 <= static_cast<std::size_t>(lines)) {
        hi = lo;
    } else {
        for (int i = 0; i < 60 && hi - lo > 1e-6 * std::max(1.0, hi); ++i) {
            const double mid = (lo + hi) / 2;
            (greedy(mid).size() + 1 <= static_cast<std::size_t>(lines) ? hi : lo) = mid;
        }
    }
    out.starts = greedy(hi);
    double widest = 0;
    for (std::size_t line = 0; line <= out.starts.size(); ++line) {
        const std::size_t a = line == 0 ? 0 : out.starts[line - 1];
        const std::size_t b = line < out.starts.size() ? out.starts[line] : n;
        widest = std::max(widest, p.lineWidth(a, b));
    }
    out.widest = widest;
    return out;
}

std::vector<MeasuredText> lines(const StyledText& text, const Pieces& p, const Wrap& wrap, const TextService& service) {
    std::vector<MeasuredText> out;
    const std::size_t n = p.size();
    if (n == 0) return out;
    for (std::size_t line = 0; line <= wrap.starts.size(); ++line) {
        const std::size_t a = line == 0 ? 0 : wrap.starts[line - 1];
        const std::size_t b = line < wrap.starts.size() ? wrap.starts[line] : n;
        if (a < b) out.push_back(measured(slice(text, p.begins[a], p.ends[b - 1]), service));
    }
    return out;
}

MeasuredText shortened(const StyledText& text, double width, const TextService& service,
                       std::optional<double> estimate) {
    // A text its pieces put well beyond the width is not measured whole first.
    const double whole = estimate && *estimate > 1.05 * width ? *estimate : widthOf(text, service);
    if (whole <= width) return measured(text, service);
    const std::string s = text.string();
    // Character boundaries: a cut never splits a character the reader sees as one, nor a word of
    // Thai and the like, which run on without blanks.
    const std::vector<std::size_t> ends = UnicodeText::cutPlaces(s);
    auto cut = [&](std::size_t count) {
        std::size_t end = count == 0 ? 0 : ends[count - 1];
        while (end > 0 && blank(s[end - 1])) --end;
        return withEllipsis(slice(text, 0, end), text);
    };
    // The most characters that fit with the ellipsis: first where the characters' share of the
    // width puts it and its neighbours (one or two widths measured mostly), then by halving.
    std::size_t lo = 0, hi = ends.size();
    const double share = std::clamp(width / whole, 0.0, 1.0);
    std::size_t guess = static_cast<std::size_t>(share * static_cast<double>(ends.size()));
    for (int probe = 0; lo < hi; ++probe) {
        const std::size_t mid = probe < 3 ? std::clamp(guess, lo + 1, hi) : (lo + hi + 1) / 2;
        if (widthOf(cut(mid), service) <= width) {
            lo = mid;
            guess = mid + 1;
        } else {
            hi = mid - 1;
            guess = mid - 1;
        }
    }
    return measured(cut(lo), service);
}

std::vector<MeasuredText> filled(const StyledText& text, const Pieces& p, int lines, double width,
                                 const TextService& service) {
    std::vector<MeasuredText> out;
    const std::size_t n = p.size();
    std::size_t i = 0;
    for (int line = 0; line < lines && i < n; ++line) {
        if (line + 1 < lines && p.widths[i] <= width) {
            std::size_t j = i + 1;
            while (j < n && p.lineWidth(i, j + 1) <= width) ++j;
            MeasuredText made = measured(slice(text, p.begins[i], p.ends[j - 1]), service);
            // Kerning may make a line a little wider than its pieces were.
            if (made.size.width > width) made = shortened(made.text, width, service);
            out.push_back(std::move(made));
            i = j;
            continue;
        }
        // The last line, or a piece too wide for a line of its own: the rest, shortened.
        out.push_back(shortened(slice(text, p.begins[i], p.ends[n - 1]), width, service, p.lineWidth(i, n)));
        break;
    }
    return out;
}

std::vector<MeasuredText> fitted(const MeasuredText& text, double length, double floorScale, int maxLines,
                                 const TextService& service, std::optional<Pieces>* known) {
    if (text.text.empty()) return {};
    if (!(length > 0)) return {};
    // Lines the user broke stay lines: each is set within the length on its own, and all take the
    // size of the smallest, so that they read as one text.
    if (text.text.hasLineBreak()) {
        std::vector<MeasuredText> out;
        double least = INFINITY;
        std::vector<double> made;
        for (const StyledText& part : text.text.lines()) {
            if (part.empty()) continue;
            for (MeasuredText& line : fitted({part, service.size(part)}, length, floorScale, maxLines, service)) {
                const double size = firstSize(line.text), whole = firstSize(part);
                made.push_back(size);
                if (size > 0 && whole > 0) least = std::min(least, size);
                out.push_back(std::move(line));
            }
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::isfinite(least) && made[i] > least * (1 + 1e-9)) out[i] = scaled(out[i], least / made[i]);
        return out;
    }
    if (text.size.width <= length) return {text};
    // Smaller, as far as the floor.
    const double floor = std::min(1.0, floorScale);
    if (const double s = length / text.size.width; s >= floor) return {scaled(text, s)};
    // On more lines, at the largest size at which they fit.
    std::optional<Pieces> own;
    std::optional<Pieces>& made = known ? *known : own;
    if (!made) made = pieces(text.text, service);
    const Pieces& p = *made;
    for (int lines = 2; lines <= maxLines; ++lines) {
        const Wrap wrap = narrowest(p, lines);
        if (wrap.lineCount() < 2) break;
        const double s = std::min(1.0, length / wrap.widest);
        if (s < floor) continue;
        std::vector<MeasuredText> out = TextLines::lines(text.text, p, wrap, service);
        // Text is measured without hinting: its size is in proportion to the font's.
        if (s < 1)
            for (MeasuredText& line : out) line = scaled(line, s);
        return out;
    }
    // At the floor, shortened.
    Pieces small = p;
    for (double& w : small.widths) w *= floor;
    for (double& w : small.blanks) w *= floor;
    small.height *= floor;
    return filled(scaled(text.text, floor), small, std::max(1, maxLines), length, service);
}

Size blockSize(const std::vector<MeasuredText>& lines) {
    Size size{0, 0};
    for (const MeasuredText& line : lines) {
        size.width = std::max(size.width, line.size.width);
        size.height += line.size.height;
    }
    return size;
}

}  // namespace lumetrax::TextLines
