// Annotation: a text, arrow or guide line placed in data coordinates on a graph, and AnnotationKind.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/model/Coding.hpp"
#include "core/model/LineStyle.hpp"
#include "core/model/RGBAColor.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

enum class AnnotationKind { text, arrow, verticalLine, horizontalLine };

template <>
struct EnumStrings<AnnotationKind> {
    static constexpr std::array<std::string_view, 4> names{"text", "arrow", "verticalLine", "horizontalLine"};
};

struct Annotation {
    Uuid id;
    AnnotationKind kind = AnnotationKind::text;
    // Data units of the X axis and the left Y axis. Each kind reads only some of the fields; the
    // others keep and store whatever they hold, so switching kind back loses nothing.
    double x = 0;  // anchor, or the tail of an arrow
    double y = 0;
    double x2 = 0;  // head of an arrow
    double y2 = 0;
    std::string text;  // label markup; empty: no label
    RGBAColor color = RGBAColor::black;
    double lineWidth = 1;
    LineStyle lineStyle = LineStyle::solid;
    double fontScale = 1;  // multiple of the graph's font size

    Annotation() = default;
    Annotation(Uuid id, AnnotationKind kind, double x, double y, double x2, double y2, std::string text,
               RGBAColor color, double lineWidth, LineStyle lineStyle, double fontScale)
        : id(id),
          kind(kind),
          x(x),
          y(y),
          x2(x2),
          y2(y2),
          text(std::move(text)),
          color(color),
          lineWidth(lineWidth),
          lineStyle(lineStyle),
          fontScale(fontScale) {}

    static Annotation fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const Annotation&, const Annotation&) = default;
};

}  // namespace lumetrax
