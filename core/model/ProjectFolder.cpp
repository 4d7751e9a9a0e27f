// Coding of ProjectFolder.
#include "core/model/ProjectFolder.hpp"

namespace lumetrax {

// Converts a folder to and from a JSON object: reading takes id and name as required and parentID
// as optional, and writing uses the same three keys.
ProjectFolder ProjectFolder::fromJSON(const Json& json) {
    using namespace Coding;
    return ProjectFolder{required<Uuid>(json, "id"), required<std::string>(json, "name"),
                         optional<Uuid>(json, "parentID")};
}

Json ProjectFolder::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "name", name);
    putOptional(json, "parentID", parentID);
    return json;
}

}  // namespace lumetrax
