// Equality of the recorded calls that carry shared data, and replaying into another context.
#include "app/render/output/RecordingContext.hpp"

#include <algorithm>
#include <cstring>

namespace lumetrax {

namespace {

// Compares recorded drawing calls by content and plays a recording back into another drawing
// context. The two equality operators cover calls that carry a path or an image, where points or
// pixels have to be compared one by one. Replaying walks the stored calls from first to last and
// turns each into the matching method call on the target. The recording itself is left unchanged,
// so it can be replayed again.
bool samePoints(const Point (&l)[3], const Point (&r)[3], int count) {
    // Only the first `count` of the three slots are compared, so differences in the slots beyond
    // it do not matter. The count must not exceed 3.
    for (int i = 0; i < count; ++i)
        if (!(l[i] == r[i])) return false;
    return true;
}

}  // namespace

bool operator==(const RecordingContext::AddPath& l, const RecordingContext::AddPath& r) {
    const auto& a = l.path.elements();
    const auto& b = r.path.elements();
    // With both end iterators given, std::equal also compares the lengths, so a path that is
    // merely the beginning of the other is not equal. The kinds are compared before the points, so
    // x's point count is used only for two elements of the same kind.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Path::Element& x, const Path::Element& y) {
        return x.kind == y.kind && samePoints(x.points, y.points, x.pointCount());
    });
}

bool operator==(const RecordingContext::DrawImage& l, const RecordingContext::DrawImage& r) {
    if (!(l.rect == r.rect) || l.smooth != r.smooth) return false;
    // The sizes must agree before the pixels are compared, because the byte count below comes from
    // the left image alone and is read from both.
    if (l.image.width() != r.image.width() || l.image.height() != r.image.height()) return false;
    // Two empty images of the same size are equal, and memcmp is not reached with their data
    // pointers.
    if (l.image.empty()) return true;
    // Four bytes per pixel, rows without gaps. The casts come before the multiplication because
    // the product can exceed an int: 30000 x 30000 pixels take 3.6 billion bytes.
    return std::memcmp(l.image.data(), r.image.data(),
                       static_cast<std::size_t>(l.image.width()) * static_cast<std::size_t>(l.image.height()) * 4) == 0;
}

// The order must be kept, since calls that set colours, move the origin or save the state affect
// the drawing calls after them.
void RecordingContext::replay(DrawingContext& into) const {
    for (const Call& call : calls_) {
        std::visit(
            [&into](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // Only the branch for the call's own type is compiled, which lets each branch use
                // fields that other types lack. A type without a branch would compile as well and
                // be skipped silently, so a new kind of call needs its branch here.
                if constexpr (std::is_same_v<T, SaveGState>)
                    into.saveGState();
                else if constexpr (std::is_same_v<T, RestoreGState>)
                    into.restoreGState();
                else if constexpr (std::is_same_v<T, SetStrokeColor>)
                    into.setStrokeColor(c.color);
                else if constexpr (std::is_same_v<T, SetFillColor>)
                    into.setFillColor(c.color);
                else if constexpr (std::is_same_v<T, SetLineWidth>)
                    into.setLineWidth(c.width);
                else if constexpr (std::is_same_v<T, SetLineDash>)
                    into.setLineDash(c.phase, c.lengths);
                else if constexpr (std::is_same_v<T, SetLineCap>)
                    into.setLineCap(c.cap);
                else if constexpr (std::is_same_v<T, SetLineJoin>)
                    into.setLineJoin(c.join);
                else if constexpr (std::is_same_v<T, TranslateBy>)
                    into.translateBy(c.dx, c.dy);
                else if constexpr (std::is_same_v<T, ScaleBy>)
                    into.scaleBy(c.sx, c.sy);
                else if constexpr (std::is_same_v<T, Rotate>)
                    into.rotate(c.radians);
                else if constexpr (std::is_same_v<T, Clip>)
                    into.clip(c.rect);
                else if constexpr (std::is_same_v<T, Move>)
                    into.move(c.to);
                else if constexpr (std::is_same_v<T, AddLine>)
                    into.addLine(c.to);
                else if constexpr (std::is_same_v<T, AddLines>)
                    into.addLines(c.points);
                else if constexpr (std::is_same_v<T, AddPath>)
                    into.addPath(c.path);
                else if constexpr (std::is_same_v<T, StrokePath>)
                    into.strokePath();
                else if constexpr (std::is_same_v<T, DrawPath>)
                    into.drawPath(c.mode);
                else if constexpr (std::is_same_v<T, Fill>)
                    into.fill(c.rect);
                else if constexpr (std::is_same_v<T, Stroke>)
                    into.stroke(c.rect);
                else if constexpr (std::is_same_v<T, DrawImage>)
                    into.drawImage(c.image, c.rect, c.smooth);
                else if constexpr (std::is_same_v<T, DrawText>)
                    into.drawText(c.text, c.at);
                else if constexpr (std::is_same_v<T, BeginGroup>)
                    into.beginGroup();
                else if constexpr (std::is_same_v<T, EndGroup>)
                    into.endGroup(c.alpha);
            },
            call);
    }
}

}  // namespace lumetrax
