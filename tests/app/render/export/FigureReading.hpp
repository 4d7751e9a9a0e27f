// A figure's page read back from its exported SVG: every text as the file sets it (its string,
// size and the box its runs take in the fonts the file names, turned as the file turns it, and
// the clip it is drawn in), and from a drawing of the same page recorded through the text-box
// tap: the frames texts belong to (the page, each panel, each inset), where each inset was drawn,
// the extent of a chart drawn in an inset, and whether the file's texts are the tap's texts in
// the same places.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/render/export/FigureCases.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "app/render/output/TextBoxTap.hpp"

namespace lumetrax::testing::figures {

// ---- Convex polygons: the turned boxes of texts and what two of them share ----

using Polygon = std::vector<Point>;

inline double signedArea(const Polygon& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& u = p[i];
        const Point& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

inline double areaOf(const Polygon& p) {
    return p.size() < 3 ? 0 : std::abs(signedArea(p));
}

// The part of `subject` inside the convex polygon `clip` (Sutherland–Hodgman).
inline Polygon intersection(Polygon subject, Polygon clip) {
    if (subject.size() < 3 || clip.size() < 3) return {};
    if (signedArea(clip) < 0) std::reverse(clip.begin(), clip.end());
    for (std::size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
        const Point a = clip[e], b = clip[(e + 1) % clip.size()];
        auto inside = [&](Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0; };
        auto cross = [&](Point p, Point q) {
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double den = (b.x - a.x) * dy - (b.y - a.y) * dx;
            const double t = den == 0 ? 0 : ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
            return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        Polygon out;
        for (std::size_t i = 0; i < subject.size(); ++i) {
            const Point p = subject[i], q = subject[(i + 1) % subject.size()];
            if (inside(q)) {
                if (!inside(p)) out.push_back(cross(p, q));
                out.push_back(q);
            } else if (inside(p)) {
                out.push_back(cross(p, q));
            }
        }
        subject = std::move(out);
    }
    return subject;
}

inline Polygon polygonOf(const Rect& r) {
    return {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
}

// ---- The SVG file's texts ----

struct FileText {
    std::string text;      // its runs' texts, one after another
    double size = 0;       // the font size of its first run
    Polygon box;           // the four corners of the box its runs take, on the page
    Rect bounds;           // the upright box around them
    std::optional<Rect> clip;
    std::size_t call = 0;  // the drawing call of the tap's text it matched (see readFigure)
};

// Reads "a b c d e f" out of "matrix(a b c d e f)".
inline AffineTransform matrixOf(const QString& s) {
    AffineTransform m;
    const QString inner = s.mid(s.indexOf('(') + 1).chopped(1);
    const QStringList parts = inner.split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
    if (parts.size() == 6) {
        m.a = parts[0].toDouble(), m.b = parts[1].toDouble(), m.c = parts[2].toDouble();
        m.d = parts[3].toDouble(), m.tx = parts[4].toDouble(), m.ty = parts[5].toDouble();
    }
    return m;
}

// A run's font from its style: the first family the file names, the size, weight and slant.
inline Font fontOfStyle(const QString& style) {
    Font f;
    for (const QString& part : style.split(';', Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(':');
        if (colon < 0) continue;
        const QString key = part.left(colon).trimmed(), value = part.mid(colon + 1).trimmed();
        if (key == "font-family") f.family = value.split(',').front().trimmed().remove('\'').toStdString();
        if (key == "font-size") f.size = QString(value).remove("px").toDouble();
        if (key == "font-weight") f.bold = value == "bold";
        if (key == "font-style") f.italic = value == "italic";
    }
    return f;
}

// Every text of an SVG document SVGContext wrote: a group turned by its matrix holding one text
// element per run, inside a group clipped by a rectangle when a clip was in force. Runs are
// measured by `service`, the measurer the file was laid out with.
inline std::vector<FileText> readFileTexts(const std::vector<std::uint8_t>& bytes, const TextService& service) {
    std::vector<FileText> out;
    QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    std::map<QString, Rect> clips;
    QString clipID;  // of the clipPath being read
    struct Open {
        std::optional<Rect> clip;
        bool textGroup = false;
    };
    std::vector<Open> open;
    struct Run {
        Font font;
        double x = 0, y = 0;
        std::string text;
    };
    std::vector<Run> runs;
    AffineTransform matrix;
    auto clipInForce = [&]() -> std::optional<Rect> {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (it->clip) return it->clip;
        return std::nullopt;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            const QXmlStreamAttributes at = xml.attributes();
            Open o;
            if (name == QLatin1String("clipPath")) clipID = at.value("id").toString();
            if (name == QLatin1String("rect") && !clipID.isEmpty())
                clips[clipID] = Rect{at.value("x").toDouble(), at.value("y").toDouble(), at.value("width").toDouble(),
                                     at.value("height").toDouble()};
            if (name == QLatin1String("g")) {
                if (at.hasAttribute("clip-path")) {
                    const QString ref = at.value("clip-path").toString();
                    const QString id = ref.mid(ref.indexOf('#') + 1).chopped(1);
                    if (clips.count(id)) o.clip = clips[id];
                }
                if (at.hasAttribute("transform")) {
                    o.textGroup = true;
                    matrix = matrixOf(at.value("transform").toString());
                    runs.clear();
                }
            }
            if (name == QLatin1String("text")) {
                Run r;
                r.font = fontOfStyle(at.value("style").toString());
                r.x = at.value("x").toDouble();
                r.y = at.value("y").toDouble();
                r.text = xml.readElementText().toStdString();
                runs.push_back(std::move(r));
                continue;  // readElementText consumed the end of the element
            }
            open.push_back(o);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("clipPath")) clipID.clear();
            if (xml.name() == QLatin1String("text")) continue;
            if (open.empty()) continue;
            const Open o = open.back();
            open.pop_back();
            if (!o.textGroup || runs.empty()) continue;
            FileText t;
            double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
            for (const Run& r : runs) {
                const TextService::FontMetrics m = service.metrics(r.font);
                x0 = std::min(x0, r.x);
                x1 = std::max(x1, r.x + service.width(r.text, r.font));
                y0 = std::min(y0, r.y - m.ascender);
                y1 = std::max(y1, r.y - m.descender);
                t.text += r.text;
            }
            t.size = runs.front().font.size;
            for (const Point& p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}})
                t.box.push_back(matrix.apply(p));
            t.bounds = boundsOfPoints(t.box);
            t.clip = clipInForce();
            out.push_back(std::move(t));
            runs.clear();
        }
    }
    return out;
}

// ---- The recorded drawing: frames, insets, charts ----

struct Area {
    enum class Kind { page, panel, inset };
    Kind kind = Kind::page;
    Rect rect;
    int graph = 0;   // index into the case's graphs: the graph alone or the panel (of an inset: its host)
    int inset = -1;  // index into that graph's insets
    std::size_t call = 0;  // the white fill that starts the inset's drawing
    std::optional<Rect> chart;  // what a chart drawn in an inset covers
};

struct FigureRead {
    Size size;
    std::vector<FileText> texts;
    std::vector<Area> areas;          // the page first, then the panels, then the insets
    QStringList disagreements;        // texts of the file that the tap did not draw there
    std::vector<Rect> swatches;       // a chart's own legend's colour samples (a pie's slices')
};

inline bool sameRect(const Rect& a, const Rect& b, double tol = 1e-3) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.width - b.width) <= tol &&
           std::abs(a.height - b.height) <= tol;
}

inline Rect clippedTo(const Rect& r, const Rect& to) {
    const double x0 = std::max(r.minX(), to.minX()), y0 = std::max(r.minY(), to.minY());
    const double x1 = std::min(r.maxX(), to.maxX()), y1 = std::min(r.maxY(), to.maxY());
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// What a chart drawn in the inset covers: the strokes of two segments or more (circles, rings,
// triangles, polygons, curves) and the filled paths (slices, surfaces, markers) drawn inside the
// inset's clip; of a pie, polar, radar or ternary chart only those at least a tenth of the
// inset's smaller side across, which leaves out the legend's samples and single markers.
inline std::optional<Rect> chartIn(const PageRead& read, const Rect& frame, bool special, std::size_t from) {
    const double least = special ? std::min(frame.width, frame.height) / 10 : 0;
    std::optional<Rect> chart;
    auto take = [&](std::size_t call, const Rect& whole, const std::optional<Rect>& clip) {
        if (call <= from || !clip || !within(*clip, frame, 0.5)) return;
        const Rect r = clippedTo(clippedTo(whole, *clip), frame);
        if (std::max(r.width, r.height) < least || r.width * r.height <= 0) return;
        chart = chart ? chart->united(r) : r;
    };
    for (const StrokeRead& s : read.strokes) {
        if (s.segments.size() < 2) continue;
        Polygon ends;
        for (const Segment& seg : s.segments) ends.insert(ends.end(), {seg.a, seg.b});
        take(s.call, boundsOfPoints(ends), s.clip);
    }
    for (const PathFillRead& f : read.pathFills)
        if (f.points.size() >= 3) take(f.call, boundsOfPoints(f.points), f.clip);
    // A 3D box's bars and walls may be filled or stroked rectangles.
    if (!special) {
        for (const RectStrokeRead& r : read.rectStrokes) take(r.call, r.rect, r.clip);
        for (const FillRead& f : read.fills)
            if (!(f.color == Color::white()) && within(f.rect, frame, 0.5)) take(f.call, f.rect, frame);
    }
    return chart;
}

// The case's page exported to SVG and read back, beside a recording of the same page drawn
// through the text-box tap.
inline FigureRead readFigure(const Case& c, const Scene& scene) {
    FigureRead out;
    const TextService& service = TextService::written();
    out.size = scene.page.size();
    out.texts = readFileTexts(GraphExporter::svgData(scene.page, scene.project), service);

    RecordingContext rec;
    TextBoxTap tap(rec, service);
    scene.page.draw(tap, out.size, scene.project, &service);
    const PageRead read = readPage(rec);

    // The file's texts are the tap's, in its order (a text the clip leaves wholly out is not
    // written), at the same place.
    std::size_t j = 0;
    for (FileText& t : out.texts) {
        std::size_t k = j;
        while (k < read.texts.size() && read.texts[k].text != t.text) ++k;
        if (k == read.texts.size() || k >= tap.textBoxes().size()) {
            out.disagreements << QString("\"%1\" of the file was not drawn through the tap")
                                     .arg(QString::fromStdString(t.text));
            continue;
        }
        const Rect& b = tap.textBoxes()[k];
        if (!sameRect(b, t.bounds, 0.05))
            out.disagreements << QString("\"%1\" at %2 in the file, %3 by the tap")
                                     .arg(QString::fromStdString(t.text), text(t.bounds), text(b));
        t.call = read.texts[k].call;
        j = k + 1;
    }

    // A pie's legend samples its slices' colours in boxes of 1.2 by 0.8 of its text's size.
    for (const FillRead& f : read.fills)
        if (f.rect.height > 0 && std::abs(f.rect.width / f.rect.height - 1.5) < 1e-3 &&
            std::ranges::find(PlotRenderer::sliceColors, f.color) != PlotRenderer::sliceColors.end())
            out.swatches.push_back(f.rect);

    // The page, the panels (each cell below its letter's band) and the insets: a clip filled
    // white at once, as a nested page starts.
    const Rect page{0, 0, out.size.width, out.size.height};
    out.areas.push_back({Area::Kind::page, page, 0, -1, 0, {}});
    if (const auto* layout = std::get_if<FigureLayout>(&scene.page.page)) {
        const LayoutRenderer renderer(*layout, scene.project);
        const double band = renderer.labelBand();
        int i = 0;
        for (const Rect& cell : renderer.cellRects(out.size))
            out.areas.push_back({Area::Kind::panel, {cell.x, cell.y + band, cell.width, cell.height - band}, i++, -1,
                                 0, {}});
    }
    const std::size_t hosts = out.areas.size();
    for (const FillRead& f : read.fills) {
        if (!(f.color == Color::white())) continue;
        if (std::none_of(read.clips.begin(), read.clips.end(), [&](const Rect& r) { return sameRect(r, f.rect); }))
            continue;
        if (std::any_of(out.areas.begin(), out.areas.end(), [&](const Area& a) { return sameRect(a.rect, f.rect); }))
            continue;
        // Its host: the smallest panel (or the page) around it; its corner names which inset it is.
        const Area* host = &out.areas.front();
        for (std::size_t h = 1; h < hosts; ++h)
            if (within(f.rect, out.areas[h].rect, 0.5)) host = &out.areas[h];
        Area a{Area::Kind::inset, f.rect, host->graph, -1, f.call, {}};
        const GraphCase& g = c.graphs[static_cast<std::size_t>(host->graph)];
        // Which of the host's insets: the one whose fractions, taken back from this rectangle,
        // give a plot rectangle that the host's series are clipped to (give or take the point
        // the clip is grown by).
        double nearest = 3;
        for (std::size_t k = 0; k < g.insets.size(); ++k) {
            const Inset placed = insetAt(Uuid{}, g.insets[k]);
            const double w = f.rect.width / placed.width, h = f.rect.height / placed.height;
            const Rect plot{f.rect.x - placed.x * w, f.rect.y - placed.y * h, w, h};
            for (const Rect& r : read.clips) {
                const double d = std::max({std::abs(r.minX() - plot.minX()), std::abs(r.maxX() - plot.maxX()),
                                           std::abs(r.minY() - plot.minY()), std::abs(r.maxY() - plot.maxY())});
                if (d < nearest) {
                    nearest = d;
                    a.inset = static_cast<int>(k);
                }
            }
        }
        if (a.inset >= 0) {
            const PlotKind kind = g.insets[static_cast<std::size_t>(a.inset)].kind;
            if (isSpecial(kind) || is3D(kind)) a.chart = chartIn(read, f.rect, isSpecial(kind), f.call);
        }
        // A white box of the page's own drawing in a clip of its size is no inset.
        if (a.inset >= 0) out.areas.push_back(a);
    }
    return out;
}

}  // namespace lumetrax::testing::figures
