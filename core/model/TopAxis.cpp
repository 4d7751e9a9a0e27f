// JSON coding of top axes.
#include "core/model/TopAxis.hpp"

namespace lumetrax {

// Stores a top axis as its transform and title; reading hands the title to the constructor
// explicitly, so an empty one stays empty.
TopAxis TopAxis::fromJSON(const Json& json) {
    using namespace Coding;
    return TopAxis(required<AxisTransform>(json, "transform"), required<std::string>(json, "title"));
}

Json TopAxis::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "transform", transform);
    put(json, "title", title);
    return json;
}

}  // namespace lumetrax
