// JSON coding of annotations.
#include "core/model/Annotation.hpp"

namespace lumetrax {

// Turns an annotation into a flat JSON object and back, under the same eleven keys in both
// directions. Every key is read as required, whatever the kind, so toJSON has to write them all,
// even x2 and y2 of a guide line.
Annotation Annotation::fromJSON(const Json& json) {
    using namespace Coding;
    // The arguments go by position: swapping two of the neighbouring doubles would still compile.
    return Annotation(required<Uuid>(json, "id"), required<AnnotationKind>(json, "kind"), required<double>(json, "x"),
                      required<double>(json, "y"), required<double>(json, "x2"), required<double>(json, "y2"),
                      required<std::string>(json, "text"), required<RGBAColor>(json, "color"),
                      required<double>(json, "lineWidth"), required<LineStyle>(json, "lineStyle"),
                      required<double>(json, "fontScale"));
}

Json Annotation::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "kind", kind);
    put(json, "x", x);
    put(json, "y", y);
    put(json, "x2", x2);
    put(json, "y2", y2);
    put(json, "text", text);
    put(json, "color", color);
    put(json, "lineWidth", lineWidth);
    put(json, "lineStyle", lineStyle);
    put(json, "fontScale", fontScale);
    return json;
}

}  // namespace lumetrax
