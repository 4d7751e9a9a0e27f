// JCAMPParser::parse and its neighbours: recognition of a JCAMP-DX text, the label table, the
// first data block, the spreading of abscissae, and the column names, units, title and notes.
#include "core/import/JCAMPParser.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/import/JCAMPValues.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::JCAMPParser {

namespace {

constexpr std::array<std::string_view, 14> notesLabels{"TITLE",
                                                       "DATA TYPE",
                                                       "ORIGIN",
                                                       "OWNER",
                                                       "STATE",
                                                       "CAS REGISTRY NO",
                                                       "MOLFORM",
                                                       "SPECTROMETER/DATA SYSTEM",
                                                       "XUNITS",
                                                       "YUNITS",
                                                       "NPOINTS",
                                                       "RESOLUTION",
                                                       "SOURCE REFERENCE",
                                                       "$NIST SOURCE"};

// Bytes walked between two looks at whether the work was cancelled: a line of a hundred megabytes
// (a data file of one line, looked at before it is read as delimited text) is walked byte by byte.
constexpr std::size_t checkBytes = std::size_t{1} << 16;

// Splits at every line-break character: LF, VT, FF, CR, NEL, LS and PS. A CR LF pair gives an
// empty line between them, which every caller skips. Each line is trimmed of blanks.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    std::size_t start = 0, i = 0, nextCheck = checkBytes;
    auto emit = [&](std::size_t end, std::size_t next) {
        bool more = visit(UnicodeText::trimBlanks(text.substr(start, end - start)));
        start = i = next;
        return more;
    };
    while (i < text.size()) {
        if (i >= nextCheck) {
            TaskControl::check();
            nextCheck = i + checkBytes;
        }
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!emit(i, i + 1)) return;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            if (!emit(i, i + 2)) return;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            if (!emit(i, i + 3)) return;
        } else {
            ++i;
        }
    }
    if (start < text.size()) visit(UnicodeText::trimBlanks(text.substr(start)));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

enum class Block { none, ordinates, pairs };

struct Labels {
    std::unordered_map<std::string, std::string> values;
    std::vector<std::string> order;

    const std::string* find(const std::string& label) const {
        auto it = values.find(label);
        return it == values.end() ? nullptr : &it->second;
    }

    // The first number in the label's value.
    std::optional<double> number(const std::string& label) const {
        const std::string* value = find(label);
        if (!value) return std::nullopt;
        std::vector<double> numbers;
        detail::scanValues(*value, false, numbers);
        if (numbers.empty()) return std::nullopt;
        return numbers.front();
    }
};

// NPOINTS to the nearest integer, halves away from zero, when it is finite and fits.
std::optional<std::int64_t> pointCount(double npoints) {
    if (!std::isfinite(npoints)) return std::nullopt;
    double rounded = std::round(npoints);
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// One ordinate line as read: its abscissa as written, how many ordinates it wrote, and whether
// the first of them was a check value and dropped.
struct Line {
    double x = 0;
    std::size_t written = 0;
    bool dropped = false;
    bool endedWithDif = false;
};

// A finite number as a cell; anything else as an empty one.
std::optional<double> cell(double value) {
    if (std::isfinite(value)) return value;
    return std::nullopt;
}

// Each line spread on its own. A line's written ordinates sit at X, X + step, …; the next line's
// X is the place of the ordinate after the last one, or, when the next line opens with a check
// value, the place of the last one itself. A check value that was dropped still held the
// line's first place, so the line's kept ordinates start one step after its X.
void lineAbscissae(const std::vector<Line>& lines, double xFactor, std::optional<double> deltaX,
                   std::vector<std::optional<double>>& xs) {
    double lastStep = deltaX ? *deltaX / xFactor : 1.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        std::size_t first = line.dropped ? 1 : 0;
        if (line.written <= first) continue;
        double step = lastStep;
        if (i + 1 < lines.size()) {
            std::size_t spaces = line.written - (lines[i + 1].dropped ? 1 : 0);
            if (spaces > 0) step = (lines[i + 1].x - line.x) / static_cast<double>(spaces);
        }
        for (std::size_t k = first; k < line.written; ++k)
            xs.push_back(cell(xFactor * (line.x + step * static_cast<double>(k))));
    }
}

std::string withoutSpaces(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

}  // namespace

bool looksLikeJCAMP(std::string_view text) {
    int examined = 0;
    bool result = false;
    forEachLine(text, [&](std::string_view line) {
        if (line.empty()) return true;
        ++examined;
        if (startsWith(line, "##")) {
            // The label's start is all that counts: a long line is not copied whole.
            std::string upper = UnicodeText::uppercased(line.substr(0, 32));
            result = startsWith(upper, "##TITLE") || startsWith(upper, "##JCAMP");
            return false;
        }
        return examined < 6;
    });
    return result;
}

Worksheet parse(std::string_view text, std::string name) {
    Labels labels;
    Block block = Block::none;
    std::vector<Line> lines;
    std::vector<double> ordinates;  // of all lines, check values dropped
    std::vector<double> pairs;
    bool tooLarge = false;

    forEachLine(text, [&](std::string_view line) {
        if (startsWith(line, "##")) {
            // Only the first data block of a file is read.
            if (!lines.empty() || !pairs.empty()) return false;
            std::string_view rest = line.substr(2);
            auto eq = rest.find('=');
            std::string label = UnicodeText::uppercased(UnicodeText::trimBlanks(rest.substr(0, eq)));
            std::string_view value;
            if (eq != std::string_view::npos)
                value = UnicodeText::trimBlanks(detail::withoutComment(rest.substr(eq + 1)));
            // Room for the points NPOINTS announces, so that the lists do not grow (and copy,
            // and fault in fresh pages) a dozen times; held to what the text can hold.
            auto announced = [&](std::size_t perPoint) {
                const std::optional<double> count = labels.number("NPOINTS");
                if (!count || !(*count > 0)) return std::size_t{0};
                const double most = static_cast<double>(std::min(maxPoints, text.size() / 2));
                return static_cast<std::size_t>(std::min(*count, most)) * perPoint;
            };
            if (label == "XYDATA") {
                block = contains(value, "++") ? Block::ordinates : Block::none;
                if (block == Block::ordinates) ordinates.reserve(announced(1));
            } else if (label == "XYPOINTS" || label == "PEAK TABLE") {
                block = Block::pairs;
                pairs.reserve(announced(2));
            } else {
                if (labels.values.emplace(label, std::string(value)).second) labels.order.push_back(label);
                block = Block::none;
            }
            return true;
        }
        switch (block) {
            case Block::ordinates: {
                std::size_t start = ordinates.size();
                // One more than the room left, for a check value that will be dropped.
                auto head = detail::decodeInto(line, maxPoints - start + 1, tooLarge, ordinates);
                if (tooLarge) return false;
                if (!head) break;
                bool dropped = !lines.empty() && lines.back().endedWithDif && head->count > 0;
                if (dropped) ordinates.erase(ordinates.begin() + static_cast<std::ptrdiff_t>(start));
                lines.push_back({head->x, head->count, dropped, head->endedWithDif});
                if (ordinates.size() > maxPoints) {
                    tooLarge = true;
                    return false;
                }
                break;
            }
            case Block::pairs:
                detail::scanValues(detail::withoutComment(line), true, pairs);
                if (pairs.size() > 2 * maxPoints + 1) {
                    tooLarge = true;
                    return false;
                }
                break;
            case Block::none:
                break;
        }
        return true;
    });
    if (tooLarge) return Worksheet::empty(std::move(name));

    // A non-finite value, abscissa or ordinate, is an empty cell: the project file cannot hold
    // infinities, and one would make the whole project unsavable.
    double xFactor = labels.number("XFACTOR").value_or(1.0);
    double yFactor = labels.number("YFACTOR").value_or(1.0);
    std::vector<std::optional<double>> xs, ys;
    if (!lines.empty()) {
        std::size_t n = ordinates.size();
        ys.reserve(n);
        for (double y : ordinates) ys.push_back(cell(yFactor * y));
        auto firstX = labels.number("FIRSTX");
        auto lastX = labels.number("LASTX");
        auto npoints = labels.number("NPOINTS");
        std::optional<std::int64_t> count = npoints ? pointCount(*npoints) : std::nullopt;
        xs.reserve(n);
        if (firstX && lastX && count && n >= 2 && *count == static_cast<std::int64_t>(n)) {
            for (std::size_t j = 0; j < n; ++j)
                xs.push_back(cell((*lastX - *firstX) * static_cast<double>(j) / static_cast<double>(n - 1) + *firstX));
        } else {
            lineAbscissae(lines, xFactor, labels.number("DELTAX"), xs);
        }
    } else {
        xs.reserve(pairs.size() / 2);
        ys.reserve(pairs.size() / 2);
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            xs.push_back(cell(xFactor * pairs[i]));
            ys.push_back(cell(yFactor * pairs[i + 1]));
        }
    }

    std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0) return Worksheet::empty(std::move(name));

    const std::string* xUnits = labels.find("XUNITS");
    const std::string* yUnits = labels.find("YUNITS");
    auto [xName, xUnit] = xNameAndUnit(xUnits ? *xUnits : std::string());
    auto [yName, yUnit] = yNameAndUnit(yUnits ? *yUnits : std::string());
    const std::string* title = labels.find("TITLE");
    std::string comment = niceTitle(title ? *title : name);

    std::string notes;
    for (const auto& label : labels.order) {
        if (std::find(notesLabels.begin(), notesLabels.end(), label) == notesLabels.end()) continue;
        if (!notes.empty()) notes += '\n';
        notes += label + " = " + labels.values[label];
    }

    xs.resize(n);
    ys.resize(n);
    std::vector<Column> columns;
    columns.emplace_back(Uuid::random(), "A", std::move(xName), std::move(xUnit), "", ColumnRole::x,
                         Cells(std::move(xs)));
    columns.emplace_back(Uuid::random(), "B", std::move(yName), std::move(yUnit), std::move(comment), ColumnRole::y,
                         Cells(std::move(ys)));
    return Worksheet(Uuid::random(), std::move(name), std::move(notes), std::move(columns));
}

std::pair<std::string, std::string> xNameAndUnit(std::string_view units) {
    std::string u = withoutSpaces(UnicodeText::uppercased(units));
    if (contains(u, "1/CM") || contains(u, "CM-1") || contains(u, "CM^-1") || contains(u, "CM**-1"))
        return {"Wavenumber", "cm\\+(-1)"};
    if (contains(u, "NANOMETER") || u == "NM" || contains(u, "(NM)")) return {"Wavelength", "nm"};
    if (contains(u, "MICROMETER") || u == "UM" || u == "MICRONS") return {"Wavelength", "\u00B5m"};
    if (u == "PPM") return {"Chemical shift", "ppm"};
    if (u == "HZ") return {"Frequency", "Hz"};
    if (contains(u, "2THETA") || contains(u, "DEGREE")) return {"2\\g(q)", "\u00B0"};
    if (u == "SECONDS" || u == "S") return {"Time", "s"};
    if (u.empty()) return {"X", ""};
    return {std::string(units), ""};
}

std::pair<std::string, std::string> yNameAndUnit(std::string_view units) {
    std::string u = UnicodeText::uppercased(units);
    if (contains(u, "TRANSMITTANCE")) return {"Transmittance", ""};
    if (contains(u, "ABSORBANCE")) return {"Absorbance", ""};
    if (contains(u, "REFLECTANCE")) return {"Reflectance", ""};
    if (contains(u, "LOGARITHM EPSILON") || contains(u, "LOG(EPSILON)") || contains(u, "LOG EPSILON"))
        return {"log \\g(e)", ""};
    if (contains(u, "ARBITRARY")) return {"Intensity", "a.u."};
    if (u == "COUNTS") return {"Intensity", "counts"};
    if (u.empty()) return {"Y", ""};
    return {std::string(units), ""};
}

std::string niceTitle(std::string_view title) {
    std::string_view t = UnicodeText::trimBlanks(title);
    bool anyLetter = false;
    std::size_t at = 0;
    while (at < t.size()) {
        std::size_t start = at;
        char32_t c = UnicodeText::decodeUtf8(t, at);
        if (!UnicodeText::isLetter(c)) continue;
        anyLetter = true;
        std::string_view letter = t.substr(start, at - start);
        if (UnicodeText::uppercased(letter) != letter) return std::string(t);
    }
    if (!anyLetter) return std::string(t);
    auto characters = UnicodeText::characters(t);
    std::string_view first = characters.front();
    return UnicodeText::uppercased(first) + UnicodeText::lowercased(t.substr(first.size()));
}

}  // namespace lumetrax::JCAMPParser
