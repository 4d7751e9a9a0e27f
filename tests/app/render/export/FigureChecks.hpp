// What a reader of a figure's page asks of its texts, checked on the page read back from SVG:
// - "text over text": no text covers more than a fifth of another (of the smaller box), and no
//   text of a graph covers more than a fifth of itself of one of its insets (over it or under it);
// - "text across frame": every text lies whole within its frame, the page, its panel or its inset;
// - "names alike": no two shortened names of one frame read alike, and none reads as the
//   beginning of another name drawn whole; a name set on several lines reads as one, its lines
//   together;
// - "one size per role": tick labels, axis titles (corner titles of a ternary chart among them),
//   legend entries and group names each take one size across all the panels of a figure
//   (insets, set smaller on purpose, apart; a graph alone may set a long title smaller);
// - "special inset chart": a pie, polar, radar or ternary chart (or a 3D box) drawn in an inset
//   is at least a third of the inset's smaller side across;
// - "file against tap": the SVG file's texts are those the drawing set, where it set them;
// - "text floor": no text is set under 5 points, or under three quarters of the page's text
//   where that is smaller, and none under 4 points;
// - "one line a text": every text element of the file holds one line (a reader sets a line
//   break inside one as a blank and runs the text on past its place).
// - "legend left out": a graph alone or a figure's panel of at least 5 × 4 cm (at 9 pt, larger
//   in proportion to larger text) whose legend is shown shows at least one of its entries,
//   whatever its names and wherever it was set (a ternary chart of one series draws none);
// - "swatch without text": every colour sample of a chart's own legend has its row's text
//   beside it (a pie's rows read as their names, their shares aside, for "names alike");
// - an annotation's label is the user's to place: only its graph's legend, which the page places,
//   counts against it.
// Each fault names the check, the kind of the graph it lies in and what was found.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/render/export/FigureCases.hpp"
#include "app/render/export/FigureReading.hpp"

namespace lumetrax::testing::figures {

inline const QStringList& checkNames() {
    static const QStringList names{"text over text",      "text across frame",   "names alike",
                                   "one size per role",   "special inset chart", "file against tap",
                                   "text floor",          "one line a text",     "legend left out",
                                   "swatch without text"};
    return names;
}

struct Fault {
    QString check;
    QString kind;  // the graph's kind, "inset <kind>" in an inset
    QString detail;
};

namespace detail {

inline const std::string ellipsis = "\u2026";

inline bool cut(const std::string& s) {
    return s.size() >= ellipsis.size() && s.compare(s.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
}

// A text as it reads: without its ellipsis and the blanks around it.
inline std::string stem(std::string s) {
    if (cut(s)) s.resize(s.size() - ellipsis.size());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

inline bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Digits with signs, separators, units of angle and per cent, powers of ten.
inline bool numeric(const std::string& s) {
    const QString q = QString::fromStdString(s).trimmed();
    bool digit = false;
    for (const QChar ch : q) {
        if (ch.isDigit()) {
            digit = true;
            continue;
        }
        if (!QString(".,-+e%°×−⁻⁰¹²³⁴⁵⁶⁷⁸⁹ \u2009\u202f").contains(ch)) return false;
    }
    return digit;
}

inline QString quoted(const FileText& t) {
    return QString("\"%1\" (%2 pt) at %3")
        .arg(QString::fromStdString(t.text))
        .arg(t.size, 0, 'g', 4)
        .arg(text(t.bounds));
}

// A text as compared with another: its stem without blanks and line breaks, so that lines broken
// at a blank or after a hyphen read as the text on one line.
inline std::string squeezed(std::string s) {
    std::erase(s, ' ');
    std::erase(s, '\n');
    return s;
}

// A label as a reader takes it in: one text, or the lines of a name or title set one under the
// other (texts of one frame, size and turn drawn one after another, each starting just below the
// one before in their turned frame and across some of it).
struct Label {
    std::vector<std::size_t> lines;  // into the texts read
    std::string text;                // the lines' texts, a blank between two
    bool cut = false;                // its last line ends in an ellipsis
    bool share = false;              // a pie's legend row read without its share
};

inline std::vector<Label> labelsOf(const std::vector<FileText>& texts, const std::vector<std::size_t>& owner) {
    auto next = [&](const FileText& a, const FileText& b) {
        if (a.box.size() != 4 || b.box.size() != 4) return false;
        if (std::abs(a.size - b.size) > 0.01 * a.size) return false;
        auto unit = [](Point from, Point to) {
            const double dx = to.x - from.x, dy = to.y - from.y, n = std::hypot(dx, dy);
            return n > 0 ? Point{dx / n, dy / n} : Point{0, 0};
        };
        const Point u = unit(a.box[0], a.box[1]), v = unit(a.box[0], a.box[3]);
        const Point ub = unit(b.box[0], b.box[1]);
        if (u.x * ub.x + u.y * ub.y < 1 - 1e-6) return false;
        const double height = std::hypot(a.box[3].x - a.box[0].x, a.box[3].y - a.box[0].y);
        const double widthA = std::hypot(a.box[1].x - a.box[0].x, a.box[1].y - a.box[0].y);
        const double widthB = std::hypot(b.box[1].x - b.box[0].x, b.box[1].y - b.box[0].y);
        const Point d{b.box[0].x - a.box[0].x, b.box[0].y - a.box[0].y};
        const double along = d.x * u.x + d.y * u.y, across = d.x * v.x + d.y * v.y;
        // Lines of one label touch; neighbouring names and legend rows keep a fifth of a line apart.
        if (std::abs(across - height) > 0.1 * a.size) return false;
        return std::min(widthA, along + widthB) - std::max(0.0, along) > 0;
    };
    std::vector<Label> labels;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (blank(texts[i].text)) continue;
        Label* last = labels.empty() ? nullptr : &labels.back();
        if (last && last->lines.back() + 1 == i && owner[i] == owner[last->lines.back()] &&
            next(texts[last->lines.back()], texts[i])) {
            last->lines.push_back(i);
            last->text += " " + texts[i].text;
        } else {
            labels.push_back({{i}, texts[i].text, false});
        }
        labels.back().cut = cut(texts[i].text);
    }
    return labels;
}

// A pie's legend row names its slice and then its share ("General Motors…  12.3%"): the name.
inline std::string withoutShare(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty() || s.back() != '%') return s;
    std::size_t at = s.size() - 1;
    while (at > 0 && (std::isdigit(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '.')) --at;
    if (at == s.size() - 1 || at == 0 || s[at - 1] != ' ') return s;
    s.resize(at);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline QString quoted(const Label& label, const std::vector<FileText>& texts) {
    const FileText& first = texts[label.lines.front()];
    Rect bounds = first.bounds;
    QStringList lines;
    for (std::size_t i : label.lines) {
        bounds = bounds.united(texts[i].bounds);
        lines << QString::fromStdString(texts[i].text);
    }
    return QString("\"%1\" (%2 pt) at %3").arg(lines.join(" / ")).arg(first.size, 0, 'g', 4).arg(text(bounds));
}

}  // namespace detail

// Every fault of a case's page as read back.
inline std::vector<Fault> faultsOf(const Case& c, const Scene& scene, const FigureRead& read) {
    using namespace detail;
    std::vector<Fault> faults;
    const std::vector<Area>& areas = read.areas;
    auto kindOf = [&](const Area& a) {
        const GraphCase& g = c.graphs[static_cast<std::size_t>(a.graph)];
        if (a.kind == Area::Kind::inset) return "inset " + kindName(g.insets[static_cast<std::size_t>(a.inset)].kind);
        return kindName(g.kind);
    };
    auto add = [&](const QString& check, const Area& a, const QString& what) { faults.push_back({check, kindOf(a), what}); };
    auto graphOf = [&](const Area& a) -> const Graph& {
        const Uuid& id = a.kind == Area::Kind::inset
                             ? scene.insets[static_cast<std::size_t>(a.graph)][static_cast<std::size_t>(a.inset)]
                             : scene.graphs[static_cast<std::size_t>(a.graph)];
        return *std::find_if(scene.project.graphs.begin(), scene.project.graphs.end(),
                             [&](const Graph& g) { return g.id == id; });
    };

    for (const QString& d : read.disagreements) add("file against tap", areas.front(), d);

    // The frame each text belongs to: the smallest page, panel or inset around its clip; a text
    // drawn without a clip belongs to the page (a panel's letter).
    std::vector<std::size_t> owner(read.texts.size(), 0);
    for (std::size_t i = 0; i < read.texts.size(); ++i) {
        const FileText& t = read.texts[i];
        if (!t.clip) continue;
        double best = INFINITY;
        for (std::size_t a = 0; a < areas.size(); ++a)
            if (within(*t.clip, areas[a].rect, 0.5) && areas[a].rect.width * areas[a].rect.height < best) {
                best = areas[a].rect.width * areas[a].rect.height;
                owner[i] = a;
            }
    }
    // The text floor, of the page's own text (a figure's, or the graph's alone), and one line a text.
    const double floor = std::max(4.0, std::min(5.0, 0.75 * c.fontSize));
    for (std::size_t i = 0; i < read.texts.size(); ++i) {
        const FileText& t = read.texts[i];
        if (blank(t.text)) continue;
        if (t.size < floor * (1 - 1e-6))
            add("text floor", areas[owner[i]],
                QString("%1 is under the floor of %2 pt").arg(quoted(t)).arg(floor, 0, 'g', 3));
        if (t.text.find('\n') != std::string::npos)
            add("one line a text", areas[owner[i]], QString("%1 holds a line break").arg(quoted(t)));
    }

    // What of each text shows: its box within its clip.
    std::vector<Polygon> shown(read.texts.size());
    for (std::size_t i = 0; i < read.texts.size(); ++i)
        shown[i] = read.texts[i].clip ? intersection(read.texts[i].box, polygonOf(*read.texts[i].clip))
                                      : read.texts[i].box;

    // An annotation's label stands where the user set it: what the page places keeps off it (a
    // legend), but where it runs across its frame, meets another annotation's label or a text of
    // another frame (an inset the user set over it), neither was placed by the page.
    auto annotation = [&](std::size_t i) {
        return std::any_of(annotationTexts.begin(), annotationTexts.end(),
                           [&](const char* t) { return read.texts[i].text == t; });
    };
    // Whether a text is a legend's: a part of a series' name as shortened, or its count of the
    // entries left out, set level. A number is a tick label, though a name holds its digits
    // ("2002–2003"), and a turned name is a Y title.
    auto legendText = [&](std::size_t i) {
        const FileText& t = read.texts[i];
        if (t.box.size() != 4 || std::abs(t.box[1].y - t.box[0].y) > 1e-6) return false;
        std::string s = t.text;
        if (s.starts_with(ellipsis + " and")) return true;
        if (numeric(s)) return false;
        for (std::size_t at = s.find(ellipsis); at != std::string::npos; at = s.find(ellipsis))
            s.erase(at, ellipsis.size());
        s = squeezed(s);
        if (s.size() < 3) return false;
        for (int k = 0; k < static_cast<int>(namesNames.size()); ++k)
            for (const std::string& name : namesOf(static_cast<Names>(k)))
                if (squeezed(name).find(s) != std::string::npos) return true;
        return false;
    };
    auto usersOwn = [&](std::size_t i, std::size_t j) {
        if (annotation(i) && annotation(j)) return true;
        if (annotation(i) == annotation(j)) return false;
        const std::size_t other = annotation(i) ? j : i;
        return owner[i] != owner[j] || !legendText(other);
    };

    // Text over text, and under a later inset.
    for (std::size_t i = 0; i < read.texts.size(); ++i) {
        const FileText& a = read.texts[i];
        if (blank(a.text) || areaOf(shown[i]) <= 0) continue;
        const Rect ra = boundsOfPoints(shown[i]);
        for (std::size_t j = i + 1; j < read.texts.size(); ++j) {
            const FileText& b = read.texts[j];
            if (blank(b.text) || usersOwn(i, j) || !meet(ra, boundsOfPoints(shown[j]))) continue;
            const double common = areaOf(intersection(shown[i], shown[j]));
            const double smaller = std::min(areaOf(a.box), areaOf(b.box));
            if (common <= 0.2 * smaller) continue;
            // Texts of two frames (a graph's legend over its inset's labels) meet by the placement
            // of the outer one.
            const Area& ai = areas[owner[i]];
            const Area& aj = areas[owner[j]];
            const Area& at = ai.rect.width * ai.rect.height >= aj.rect.width * aj.rect.height ? ai : aj;
            const Area& other = &at == &ai ? aj : ai;
            add("text over text", at,
                QString("%1 and %2 share %3% of the smaller%4")
                    .arg(quoted(a), quoted(b))
                    .arg(100 * common / smaller, 0, 'f', 0)
                    .arg(&ai == &aj                           ? QString()
                         : other.kind == Area::Kind::inset ? " (one in its " + kindOf(other).mid(6) + " inset)"
                                                           : " (one in the " + kindOf(other) + " panel)"));
        }
        // A graph's text over one of its insets covers the inset's plot, or lies under the inset
        // drawn after it.
        for (const Area& inset : areas) {
            if (inset.kind != Area::Kind::inset || &inset == &areas[owner[i]] || annotation(i)) continue;
            if (!within(inset.rect, areas[owner[i]].rect, 0.5)) continue;
            const double over = areaOf(intersection(shown[i], polygonOf(inset.rect)));
            if (over > 0.2 * areaOf(a.box))
                add("text over text", areas[owner[i]],
                    QString("%1 lies %2 the %3 at %4")
                        .arg(quoted(a), inset.call > a.call ? "under" : "over")
                        .arg(describe(c.graphs[static_cast<std::size_t>(inset.graph)]
                                          .insets[static_cast<std::size_t>(inset.inset)]),
                             text(inset.rect)));
        }
    }

    // Text across its frame, or cut by a clip within it.
    for (std::size_t i = 0; i < read.texts.size(); ++i) {
        const FileText& t = read.texts[i];
        if (blank(t.text) || annotation(i)) continue;
        const Area& frame = areas[owner[i]];
        if (!within(t.bounds, frame.rect, 0.1)) {
            const Rect in = clippedTo(t.bounds, frame.rect);
            const double outside = std::max({in.minX() - t.bounds.minX(), t.bounds.maxX() - in.maxX(),
                                             in.minY() - t.bounds.minY(), t.bounds.maxY() - in.maxY()});
            add("text across frame", frame,
                QString("%1 crosses its %2 frame %3 by %4 pt")
                    .arg(quoted(t),
                         frame.kind == Area::Kind::page    ? "page"
                         : frame.kind == Area::Kind::panel ? "panel"
                                                           : "inset",
                         text(frame.rect))
                    .arg(outside, 0, 'f', 1));
        } else if (t.clip && !within(t.bounds, *t.clip, 0.5)) {
            add("text across frame", frame, QString("%1 is cut by the clip %2").arg(quoted(t), text(*t.clip)));
        }
    }

    // Names alike, in each frame, each read whole with its lines.
    const std::vector<Label> labels = labelsOf(read.texts, owner);
    // A pie's legend row is read by its name, its share aside.
    std::vector<Label> named = labels;
    for (Label& label : named) {
        const Area& area = areas[owner[label.lines.front()]];
        const GraphCase& gc = c.graphs[static_cast<std::size_t>(area.graph)];
        const PlotKind kind =
            area.kind == Area::Kind::inset ? gc.insets[static_cast<std::size_t>(area.inset)].kind : gc.kind;
        if (kind != PlotKind::pie || label.lines.size() != 1) continue;
        label.text = withoutShare(label.text);
        label.cut = cut(label.text);
        label.share = true;
    }
    for (std::size_t a = 0; a < areas.size(); ++a) {
        std::vector<const Label*> cutNames, whole;
        for (const Label& label : named) {
            if (owner[label.lines.front()] != a || numeric(label.text) || stem(label.text).empty()) continue;
            (label.cut ? cutNames : whole).push_back(&label);
        }
        std::set<std::string> told;
        // A top axis names each group again above the plot: the same name at the same place
        // along the axis is one name, shown twice.
        auto again = [&](const Label& x, const Label& y) {
            // Rows of a pie's legend stand one under another: each is its own slice's.
            if (x.share && y.share) return false;
            const Rect a = read.texts[x.lines.front()].bounds, b = read.texts[y.lines.front()].bounds;
            return (std::abs(a.x - b.x) < 0.01 && std::abs(a.width - b.width) < 0.01) ||
                   (std::abs(a.y - b.y) < 0.01 && std::abs(a.height - b.height) < 0.01);
        };
        for (std::size_t i = 0; i < cutNames.size(); ++i) {
            const std::string s = squeezed(stem(cutNames[i]->text));
            for (std::size_t j = i + 1; j < cutNames.size(); ++j)
                if (squeezed(stem(cutNames[j]->text)) == s && !again(*cutNames[i], *cutNames[j]) &&
                    told.insert(s).second)
                    add("names alike", areas[a],
                        QString("%1 and %2 read alike")
                            .arg(quoted(*cutNames[i], read.texts), quoted(*cutNames[j], read.texts)));
            for (const Label* w : whole) {
                const std::string other = squeezed(stem(w->text));
                // An axis title names its series with their unit: it is no other name.
                if (other.ends_with("(millionUSD)") || other.ends_with("(°C)")) continue;
                if (other.size() > s.size() && other.starts_with(s) && told.insert(s).second)
                    add("names alike", areas[a],
                        QString("%1 reads as %2").arg(quoted(*cutNames[i], read.texts), quoted(*w, read.texts)));
            }
        }
    }

    // One size per role, across the page's graphs or panels (not their insets).
    // A label is read whole: a name's lines are a name's, a title's lines a title's.
    auto roleOf = [&](const Label& label, const Area& area) -> QString {
        if (area.kind != Area::Kind::panel) return {};
        const FileText& t = read.texts[label.lines.front()];
        const GraphCase& gc = c.graphs[static_cast<std::size_t>(area.graph)];
        // A pie's numbers are its slices' shares, not ticks.
        if (numeric(label.text)) return gc.kind == PlotKind::pie ? "slice labels" : "tick labels";
        const std::string s =
            squeezed(stem(gc.kind == PlotKind::pie ? withoutShare(label.text) : label.text));
        if (s.size() < 3) return {};
        const Graph& g = graphOf(area);
        auto inTitle = [&](const std::string& title) {
            return !title.empty() && squeezed(title).find(s) != std::string::npos;
        };
        // A legend entry is set level; a Y title, which holds the name of a graph's one series,
        // is turned. A graph without a legend (a 3D graph, whose Y title stands level) names
        // its series in its titles alone, and a box or violin plot its groups on its axis.
        const bool level = std::abs(t.box[1].y - t.box[0].y) < 1e-6;
        const bool groups = gc.kind == PlotKind::box || gc.kind == PlotKind::violin;
        bool named = false;
        for (const std::string& name : namesOf(gc.names)) named = named || squeezed(name).find(s) != std::string::npos;
        named = named && (groups || g.legend.visible);
        if (named && level && !inTitle(g.xAxis.title)) return groups ? "group names" : "legend";
        // A group's name stood upright under the plot reads like a Y title that holds it with its
        // unit; the Y title stands left of the Y axis's numbers, the names right of them.
        if (named && groups) {
            const std::size_t frame = owner[label.lines.front()];
            for (std::size_t i = 0; i < read.texts.size(); ++i)
                if (owner[i] == frame && numeric(read.texts[i].text) &&
                    read.texts[i].bounds.maxX() <= t.bounds.minX())
                    return "group names";
        }
        std::vector<std::string> titles{g.xAxis.title, g.yAxis.title, g.y2Axis.title};
        if (g.view3D) titles.push_back(g.view3D->zAxis.title);
        for (const PlotSpec& p : g.plots)
            if (p.colorBarTitle) titles.push_back(*p.colorBarTitle);
        if (g.plots.front().kind == PlotKind::ternary)
            for (const Worksheet& w : scene.project.worksheets)
                if (w.id == g.plots.front().worksheetID)
                    for (const Column& col : w.columns)
                        if (col.longName.ends_with(" fraction")) titles.push_back(col.axisTitle());
        if (std::any_of(titles.begin(), titles.end(), inTitle)) return "axis titles";
        if (named) return groups ? "group names" : "legend";
        return {};
    };
    std::map<QString, std::vector<std::size_t>> roles;
    for (const Label& label : labels) {
        const QString role = roleOf(label, areas[owner[label.lines.front()]]);
        if (!role.isEmpty()) roles[role].insert(roles[role].end(), label.lines.begin(), label.lines.end());
    }
    for (const auto& [role, members] : roles) {
        const auto [small, large] = std::minmax_element(members.begin(), members.end(), [&](std::size_t x, std::size_t y) {
            return read.texts[x].size < read.texts[y].size;
        });
        const FileText &s = read.texts[*small], &l = read.texts[*large];
        if (l.size > s.size * 1.01 + 1e-3) {
            // The sizes found, each with the kinds of the graphs that set it.
            std::map<double, std::set<QString>> sizes;
            for (std::size_t i : members)
                sizes[std::round(read.texts[i].size * 100) / 100].insert(kindOf(areas[owner[i]]));
            QStringList list;
            for (const auto& [size, kinds] : sizes)
                list << QString("%1 pt (%2)").arg(size).arg(QStringList(kinds.begin(), kinds.end()).join(", "));
            add("one size per role", areas[owner[*large]], role + " in " + list.join(", "));
        }
    }

    // A legend shown has an entry: some text of the graph's frame, level, is a series' name or
    // a part of one as shortened (its ellipses aside).
    for (const Area& a : areas) {
        if (a.kind == Area::Kind::inset || (a.kind == Area::Kind::page && c.arrangement != Arrangement::alone)) continue;
        const GraphCase& gc = c.graphs[static_cast<std::size_t>(a.graph)];
        // A ternary chart of one series names it nowhere: it draws no legend.
        if (!graphOf(a).legend.visible || gc.kind == PlotKind::box || gc.kind == PlotKind::violin ||
            gc.kind == PlotKind::heatmap || is3D(gc.kind) || (gc.kind == PlotKind::ternary && gc.series < 2))
            continue;
        // A page of 5 × 4 cm at 9 pt holds an entry beside its axes' texts; one of larger text
        // needs as much more.
        const double font = c.arrangement == Arrangement::alone ? gc.fontSize : c.fontSize;
        const double grown = std::max(1.0, font / 9);
        const double leastWidth = 5 / 2.54 * 72 * grown, leastHeight = 4 / 2.54 * 72 * grown;
        if (a.rect.width < leastWidth - 0.5 || a.rect.height < leastHeight - 0.5) continue;
        std::vector<std::string> names;
        for (int i = 0; i < std::clamp(gc.series, 1, 12); ++i)
            names.push_back(squeezed(namesOf(gc.names)[static_cast<std::size_t>(i)]));
        bool entry = false;
        for (const Label& label : labels) {
            const FileText& t = read.texts[label.lines.front()];
            if (owner[label.lines.front()] != static_cast<std::size_t>(&a - areas.data()) || t.box.size() != 4 ||
                std::abs(t.box[1].y - t.box[0].y) > 1e-6)
                continue;
            std::string s = squeezed(gc.kind == PlotKind::pie ? withoutShare(label.text) : label.text);
            for (std::size_t at = s.find(ellipsis); at != std::string::npos; at = s.find(ellipsis))
                s.erase(at, ellipsis.size());
            if (s.size() < 3) continue;
            entry = entry || std::any_of(names.begin(), names.end(),
                                         [&](const std::string& name) { return name.find(s) != std::string::npos; });
        }
        if (!entry)
            add("legend left out", a,
                QString("no entry of the legend of %1 series of %2 in %3")
                    .arg(gc.series)
                    .arg(namesNames[static_cast<int>(gc.names)])
                    .arg(text(a.rect)));
    }

    // Every sample of a legend's colours has its row's text starting just right of it, across
    // its middle.
    for (const Rect& swatch : read.swatches) {
        const bool told = std::any_of(read.texts.begin(), read.texts.end(), [&](const FileText& t) {
            return !blank(t.text) && t.bounds.minX() >= swatch.maxX() - 0.1 &&
                   t.bounds.minX() <= swatch.maxX() + swatch.height && t.bounds.minY() <= swatch.midY() &&
                   t.bounds.maxY() >= swatch.midY();
        });
        if (told) continue;
        const Area* in = &areas.front();
        for (const Area& a : areas)
            if (within(swatch, a.rect, 0.5) && a.rect.width * a.rect.height <= in->rect.width * in->rect.height) in = &a;
        add("swatch without text", *in, QString("the legend's sample at %1 has no text beside it").arg(text(swatch)));
    }

    // A chart drawn in an inset keeps a third of the inset across.
    for (const Area& a : areas) {
        if (a.kind != Area::Kind::inset) continue;
        const PlotKind kind = c.graphs[static_cast<std::size_t>(a.graph)].insets[static_cast<std::size_t>(a.inset)].kind;
        if (!isSpecial(kind) && !is3D(kind)) continue;
        const double least = std::min(a.rect.width, a.rect.height) / 3;
        const double across = a.chart ? std::max(a.chart->width, a.chart->height) : 0;
        if (across < least)
            add("special inset chart", a,
                QString("the chart is %1 pt across in an inset %2 (at least %3)")
                    .arg(across, 0, 'f', 1)
                    .arg(text(a.rect))
                    .arg(least, 0, 'f', 1));
    }
    return faults;
}

}  // namespace lumetrax::testing::figures
