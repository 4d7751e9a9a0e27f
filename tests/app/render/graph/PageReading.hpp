// Reading a recorded drawing back in page coordinates: the recorded calls are replayed through
// their transforms and graphics states, so that tests can ask where the strokes, fills, texts and
// images of a page ended up, in which colour and line width, and whether every save had its restore.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/render/graph/PageFixtures.hpp"
#include "app/render/output/RecordingContext.hpp"

namespace lumetrax::testing {

struct Segment {
    Point a;
    Point b;
};

struct StrokeRead {
    std::vector<Segment> segments;  // each move followed by lines, one segment per line
    Color color;
    double width = 1;
    std::vector<double> dash;
    std::size_t call = 0;  // index of the strokePath call
    LineCap cap = LineCap::butt;
    std::optional<Rect> clip;  // the page rectangle the clips in force leave, none without a clip
};

struct FillRead {
    Rect rect;
    Color color;
    std::size_t call = 0;
};

struct RectStrokeRead {
    Rect rect;
    Color color;
    double width = 1;
    std::size_t call = 0;
    std::optional<Rect> clip;
};

struct TextRead {
    std::string text;
    Point at;          // page position of the text's top-left corner (before turning)
    double angle = 0;  // radians, as the text's x axis is turned on the page
    double size = 0;   // point size of the first run
    Color color;
    std::size_t call = 0;
    std::optional<Rect> clip;  // the page rectangle the clips in force leave, none without a clip
};

struct ImageRead {
    Rect rect;
    RGBAImage image;
    bool smooth = true;
    std::size_t call = 0;
};

struct PathFillRead {
    std::vector<Point> points;
    Color color;
    std::vector<double> dash;
    std::size_t call = 0;
    std::optional<Rect> clip;
};

struct PageRead {
    std::vector<StrokeRead> strokes;
    std::vector<FillRead> fills;
    std::vector<RectStrokeRead> rectStrokes;
    std::vector<TextRead> texts;
    std::vector<ImageRead> images;
    std::vector<PathFillRead> pathFills;
    std::vector<Rect> clips;  // page rectangles, in order
    int saves = 0;
    int restores = 0;
    bool restoreWithoutSave = false;
    int depthAtEnd = 0;

    bool balanced() const { return !restoreWithoutSave && depthAtEnd == 0; }

    std::vector<TextRead> textsNamed(const std::string& s) const {
        std::vector<TextRead> out;
        for (const TextRead& t : texts)
            if (t.text == s) out.push_back(t);
        return out;
    }
    std::vector<Segment> allSegments() const {
        std::vector<Segment> out;
        for (const StrokeRead& s : strokes) out.insert(out.end(), s.segments.begin(), s.segments.end());
        return out;
    }
};

// Whether a segment from a to b (either direction) is among them.
inline bool hasSegment(const std::vector<Segment>& segments, Point a, Point b, double tol = 1e-6) {
    for (const Segment& s : segments)
        if ((near(s.a, a, tol) && near(s.b, b, tol)) || (near(s.a, b, tol) && near(s.b, a, tol))) return true;
    return false;
}

// The calls of a page's series phase, as recorded (no transforms applied): those after the clip
// to `clip` until the graphics state saved before it is restored, each passed to `visit`.
template <typename Visit>
void forEachSeriesCall(const RecordingContext& rec, const Rect& clip, Visit visit) {
    int depth = -1;
    for (const RecordingContext::Call& call : rec.calls()) {
        if (depth < 0) {
            if (const auto* c = std::get_if<RecordingContext::Clip>(&call); c && c->rect == clip) depth = 0;
            continue;
        }
        if (std::holds_alternative<RecordingContext::SaveGState>(call)) ++depth;
        if (std::holds_alternative<RecordingContext::RestoreGState>(call) && depth-- == 0) return;
        visit(call);
    }
}

// The points a path-building call adds to the current path, appended to `out`.
inline void appendPathPoints(const RecordingContext::Call& call, std::vector<Point>& out) {
    if (const auto* m = std::get_if<RecordingContext::Move>(&call)) out.push_back(m->to);
    if (const auto* l = std::get_if<RecordingContext::AddLine>(&call)) out.push_back(l->to);
    if (const auto* ls = std::get_if<RecordingContext::AddLines>(&call))
        out.insert(out.end(), ls->points.begin(), ls->points.end());
    if (const auto* p = std::get_if<RecordingContext::AddPath>(&call))
        for (const Path::Element& e : p->path.elements())
            for (int i = 0; i < e.pointCount(); ++i) out.push_back(e.points[i]);
}

inline PageRead readPage(const RecordingContext& rec) {
    struct State {
        AffineTransform ctm;
        Color stroke = Color::black();
        Color fill = Color::black();
        double width = 1;
        std::vector<double> dash;
        LineCap cap = LineCap::butt;
        std::optional<Rect> clip;
    };
    PageRead out;
    State state;
    std::vector<State> stack;
    std::vector<Segment> pending;
    std::vector<std::vector<Point>> subpaths;
    std::optional<Point> last;
    auto page = [&](Point p) { return state.ctm.apply(p); };
    auto lineTo = [&](Point p) {
        Point q = page(p);
        if (last) pending.push_back({*last, q});
        if (!subpaths.empty()) subpaths.back().push_back(q);
        last = q;
    };
    auto moveTo = [&](Point p) {
        last = page(p);
        subpaths.push_back({*last});
    };
    auto clearPath = [&] {
        pending.clear();
        subpaths.clear();
        last.reset();
    };
    const auto& calls = rec.calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const RecordingContext::Call& call = calls[i];
        using R = RecordingContext;
        if (std::holds_alternative<R::SaveGState>(call)) {
            stack.push_back(state);
            ++out.saves;
        } else if (std::holds_alternative<R::RestoreGState>(call)) {
            ++out.restores;
            if (stack.empty()) {
                out.restoreWithoutSave = true;
            } else {
                state = stack.back();
                stack.pop_back();
            }
        } else if (auto* c = std::get_if<R::SetStrokeColor>(&call)) {
            state.stroke = c->color;
        } else if (auto* c = std::get_if<R::SetFillColor>(&call)) {
            state.fill = c->color;
        } else if (auto* c = std::get_if<R::SetLineWidth>(&call)) {
            state.width = c->width;
        } else if (auto* c = std::get_if<R::SetLineDash>(&call)) {
            state.dash = c->lengths;
        } else if (auto* c = std::get_if<R::SetLineCap>(&call)) {
            state.cap = c->cap;
        } else if (auto* c = std::get_if<R::TranslateBy>(&call)) {
            state.ctm = AffineTransform::translation(c->dx, c->dy).concatenating(state.ctm);
        } else if (auto* c = std::get_if<R::ScaleBy>(&call)) {
            state.ctm = AffineTransform::scaling(c->sx, c->sy).concatenating(state.ctm);
        } else if (auto* c = std::get_if<R::Rotate>(&call)) {
            state.ctm = AffineTransform::rotation(c->radians).concatenating(state.ctm);
        } else if (auto* c = std::get_if<R::Clip>(&call)) {
            const Rect r = state.ctm.apply(c->rect);
            out.clips.push_back(r);
            if (state.clip) {
                const double x0 = std::max(state.clip->minX(), r.minX()), y0 = std::max(state.clip->minY(), r.minY());
                const double x1 = std::min(state.clip->maxX(), r.maxX()), y1 = std::min(state.clip->maxY(), r.maxY());
                state.clip = Rect{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
            } else {
                state.clip = r;
            }
        } else if (auto* c = std::get_if<R::Move>(&call)) {
            moveTo(c->to);
        } else if (auto* c = std::get_if<R::AddLine>(&call)) {
            lineTo(c->to);
        } else if (auto* c = std::get_if<R::AddLines>(&call)) {
            for (std::size_t k = 0; k < c->points.size(); ++k) k == 0 ? moveTo(c->points[k]) : lineTo(c->points[k]);
        } else if (auto* c = std::get_if<R::AddPath>(&call)) {
            for (const Path::Element& e : c->path.elements()) {
                if (e.kind == Path::Kind::moveTo)
                    moveTo(e.points[0]);
                else if (e.kind == Path::Kind::lineTo)
                    lineTo(e.points[0]);
                else if (e.kind == Path::Kind::quadCurveTo)
                    lineTo(e.points[1]);
                else if (e.kind == Path::Kind::curveTo)
                    lineTo(e.points[2]);
            }
        } else if (std::holds_alternative<R::StrokePath>(call)) {
            out.strokes.push_back({pending, state.stroke, state.width, state.dash, i, state.cap, state.clip});
            clearPath();
        } else if (auto* c = std::get_if<R::DrawPath>(&call)) {
            if (c->mode == PathDrawingMode::stroke) {
                out.strokes.push_back({pending, state.stroke, state.width, state.dash, i, state.cap, state.clip});
            } else {
                std::vector<Point> points;
                for (const auto& sp : subpaths) points.insert(points.end(), sp.begin(), sp.end());
                out.pathFills.push_back({points, state.fill, state.dash, i, state.clip});
            }
            clearPath();
        } else if (auto* c = std::get_if<R::Fill>(&call)) {
            out.fills.push_back({state.ctm.apply(c->rect), state.fill, i});
        } else if (auto* c = std::get_if<R::Stroke>(&call)) {
            out.rectStrokes.push_back({state.ctm.apply(c->rect), state.stroke, state.width, i, state.clip});
        } else if (auto* c = std::get_if<R::DrawImage>(&call)) {
            out.images.push_back({state.ctm.apply(c->rect), c->image, c->smooth, i});
        } else if (auto* c = std::get_if<R::DrawText>(&call)) {
            TextRead t;
            t.text = c->text.string();
            t.at = page(c->at);
            t.angle = std::atan2(state.ctm.b, state.ctm.a);
            if (!c->text.runs.empty() && c->text.runs.front().font) t.size = c->text.runs.front().font->size;
            if (!c->text.runs.empty()) t.color = c->text.runs.front().color.value_or(Color::black());
            t.call = i;
            t.clip = state.clip;
            out.texts.push_back(t);
        }
    }
    out.depthAtEnd = static_cast<int>(stack.size());
    return out;
}

// Whether `inner` lies within `outer`, give or take `tolerance`.
// The upright box around the points; empty for none.
inline Rect boundsOfPoints(std::span<const Point> points) {
    if (points.empty()) return {};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

inline bool within(const Rect& inner, const Rect& outer, double tolerance = 1e-6) {
    return inner.minX() >= outer.minX() - tolerance && inner.maxX() <= outer.maxX() + tolerance &&
           inner.minY() >= outer.minY() - tolerance && inner.maxY() <= outer.maxY() + tolerance;
}

// Whether two rectangles share some area (touching edges do not count).
inline bool meet(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace lumetrax::testing
