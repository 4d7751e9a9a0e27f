// RecordingContext: a drawing context that draws nothing and keeps every call with its
// arguments, in order, so that tests can check what a drawer asked for.
#pragma once

#include <variant>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/ScreenOutput.hpp"

namespace lumetrax {

// Turns each overridden drawing call into a small value struct and appends it to one vector of
// variants, so an entry's index is its place in the call order. No graphics state is worked out:
// saves, transforms and clips are entries like the rest, and coordinates stay as the caller gave
// them. Text under the least size is the exception and leaves no entry. The list is read whole,
// filtered by kind or replayed into another context, and each struct has operator== so that
// recordings can be compared with expected calls. The screen flag lives outside the list and
// outlasts clearing it.
class RecordingContext : public DrawingContext, public ScreenOutput {
public:
    // Has no members, so two of them are equal whenever they meet; only their place in the list
    // tells them apart.
    struct SaveGState {
        friend bool operator==(const SaveGState&, const SaveGState&) = default;
    };
    struct RestoreGState {
        friend bool operator==(const RestoreGState&, const RestoreGState&) = default;
    };
    struct SetStrokeColor {
        Color color;
        friend bool operator==(const SetStrokeColor&, const SetStrokeColor&) = default;
    };
    struct SetFillColor {
        Color color;
        friend bool operator==(const SetFillColor&, const SetFillColor&) = default;
    };
    struct SetLineWidth {
        // Compared exactly like the other doubles here, with no tolerance: 0.1 + 0.2 does not
        // equal 0.3, and a NaN does not equal even itself.
        double width = 0;
        friend bool operator==(const SetLineWidth&, const SetLineWidth&) = default;
    };
    struct SetLineDash {
        double phase = 0;
        // An own copy of the caller's lengths, so changing that vector later leaves the record as
        // it was.
        std::vector<double> lengths;
        friend bool operator==(const SetLineDash&, const SetLineDash&) = default;
    };
    struct SetLineCap {
        LineCap cap = LineCap::butt;
        friend bool operator==(const SetLineCap&, const SetLineCap&) = default;
    };
    struct SetLineJoin {
        LineJoin join = LineJoin::miter;
        friend bool operator==(const SetLineJoin&, const SetLineJoin&) = default;
    };
    struct TranslateBy {
        double dx = 0, dy = 0;
        friend bool operator==(const TranslateBy&, const TranslateBy&) = default;
    };
    struct ScaleBy {
        double sx = 1, sy = 1;
        friend bool operator==(const ScaleBy&, const ScaleBy&) = default;
    };
    struct Rotate {
        double radians = 0;
        friend bool operator==(const Rotate&, const Rotate&) = default;
    };
    struct Clip {
        Rect rect;
        friend bool operator==(const Clip&, const Clip&) = default;
    };
    struct Move {
        Point to;
        friend bool operator==(const Move&, const Move&) = default;
    };
    struct AddLine {
        Point to;
        friend bool operator==(const AddLine&, const AddLine&) = default;
    };
    // Kept as one entry, not split up: addLines({a, b}) does not equal move(a) followed by
    // addLine(b), though SVGContext writes the same path data for both.
    struct AddLines {
        std::vector<Point> points;
        friend bool operator==(const AddLines&, const AddLines&) = default;
    };
    struct AddPath {
        Path path;
        // Not defaulted, so a member added to this struct is not compared until this function is
        // extended by hand.
        friend bool operator==(const AddPath& l, const AddPath& r);
    };
    struct StrokePath {
        friend bool operator==(const StrokePath&, const StrokePath&) = default;
    };
    // drawPath with the stroke mode is recorded as this struct and strokePath() as StrokePath, so
    // the two never compare equal.
    struct DrawPath {
        PathDrawingMode mode = PathDrawingMode::fill;
        friend bool operator==(const DrawPath&, const DrawPath&) = default;
    };
    struct Fill {
        Rect rect;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Stroke {
        Rect rect;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };
    struct DrawImage {
        RGBAImage image;
        Rect rect;
        bool smooth = true;
        // Written by hand as for AddPath: a new member has to be added to the comparison too.
        friend bool operator==(const DrawImage& l, const DrawImage& r);
    };
    struct DrawText {
        StyledText text;
        Point at;
        friend bool operator==(const DrawText&, const DrawText&) = default;
    };

    struct BeginGroup {
        friend bool operator==(const BeginGroup&, const BeginGroup&) = default;
    };
    struct EndGroup {
        // The opacity arrives only when the group ends, which is why BeginGroup carries nothing.
        double alpha;
        friend bool operator==(const EndGroup&, const EndGroup&) = default;
    };

    using Call = std::variant<SaveGState, RestoreGState, SetStrokeColor, SetFillColor, SetLineWidth, SetLineDash,
                              SetLineCap, SetLineJoin, TranslateBy, ScaleBy, Rotate, Clip, Move, AddLine, AddLines,
                              AddPath, StrokePath, DrawPath, Fill, Stroke, DrawImage, DrawText, BeginGroup, EndGroup>;

    // Refers to the live list: later drawing calls show up in it, and they may move its storage,
    // which invalidates references to single entries.
    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

    // The recorded calls of one kind, in order.
    template <typename T>
    std::vector<T> callsOf() const {
        // Copies, so the result survives clear(). For move, addLine, move, callsOf<Move>() gives
        // two entries; where they stood among the other kinds is lost. T must be one of the types
        // in Call, or get_if does not compile.
        std::vector<T> found;
        for (const Call& call : calls_)
            if (const T* c = std::get_if<T>(&call)) found.push_back(*c);
        return found;
    }

    void saveGState() override { calls_.push_back(SaveGState{}); }
    // Recorded even with no save before it, where SVGContext would ignore the call; unbalanced
    // saves and restores therefore stay visible in the list.
    void restoreGState() override { calls_.push_back(RestoreGState{}); }
    void setStrokeColor(const Color& color) override { calls_.push_back(SetStrokeColor{color}); }
    void setFillColor(const Color& color) override { calls_.push_back(SetFillColor{color}); }
    void setLineWidth(double width) override { calls_.push_back(SetLineWidth{width}); }
    void setLineDash(double phase, const std::vector<double>& lengths) override {
        calls_.push_back(SetLineDash{phase, lengths});
    }
    void setLineCap(LineCap cap) override { calls_.push_back(SetLineCap{cap}); }
    void setLineJoin(LineJoin join) override { calls_.push_back(SetLineJoin{join}); }
    void translateBy(double dx, double dy) override { calls_.push_back(TranslateBy{dx, dy}); }
    void scaleBy(double sx, double sy) override { calls_.push_back(ScaleBy{sx, sy}); }
    void rotate(double radians) override { calls_.push_back(Rotate{radians}); }
    void clip(const Rect& rect) override { calls_.push_back(Clip{rect}); }
    void move(Point to) override { calls_.push_back(Move{to}); }
    void addLine(Point to) override { calls_.push_back(AddLine{to}); }
    // An empty list is recorded too, while SVGContext returns early on one.
    void addLines(const std::vector<Point>& points) override { calls_.push_back(AddLines{points}); }
    void addPath(const Path& path) override { calls_.push_back(AddPath{path}); }
    void strokePath() override { calls_.push_back(StrokePath{}); }
    void drawPath(PathDrawingMode mode) override { calls_.push_back(DrawPath{mode}); }
    void fill(const Rect& rect) override { calls_.push_back(Fill{rect}); }
    void stroke(const Rect& rect) override { calls_.push_back(Stroke{rect}); }
    void drawImage(const RGBAImage& image, const Rect& rect, bool smooth) override {
        calls_.push_back(DrawImage{image, rect, smooth});
    }
    void drawText(const StyledText& text, Point at) override {
        // The size test runs while recording, so a count of DrawText entries can be lower than the
        // number of drawText calls. SVGContext::drawText skips such text by the same test.
        if (!belowLeastSize(text)) calls_.push_back(DrawText{text, at});
    }
    void beginGroup() override { calls_.push_back(BeginGroup{}); }
    void endGroup(double alpha) override { calls_.push_back(EndGroup{alpha}); }

    // Replays the recorded calls into another context, in order.
    void replay(DrawingContext& into) const;

    // Records as the screen draws unless told to stand for an exact output.
    bool drawsForScreen() const override { return forScreen_; }
    // Adds no entry and changes none already recorded, so it has to be set before the drawer asks.
    void setDrawsForScreen(bool forScreen) { forScreen_ = forScreen; }

private:
    std::vector<Call> calls_;
    bool forScreen_ = true;
};

}  // namespace lumetrax
