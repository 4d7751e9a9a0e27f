// ProjectFolder: one folder of the project tree. The tree is stored flat: each folder names its
// parent, each worksheet, graph and layout names its folder, by UUID.
#pragma once

#include <optional>
#include <string>

#include "core/model/Coding.hpp"

namespace lumetrax {

struct ProjectFolder {
    Uuid id;
    std::string name;
    std::optional<Uuid> parentID;  // none: a top-level folder

    static ProjectFolder fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const ProjectFolder&, const ProjectFolder&) = default;
};

}  // namespace lumetrax
