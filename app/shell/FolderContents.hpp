// FolderContents: the levels of the project tree as the navigator shows them. One level holds its
// subfolders in file-browser name order (ties keep their stored order), then its worksheets,
// graphs and page layouts, each group in project order. The project is indexed once, so listing
// every level of a large tree costs one pass over the project plus the sorting of folder names.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class FolderContents {
public:
    struct Entry {
        SidebarItem item;
        std::string name;
        // The folder itself for a folder entry, the graph for a graph entry; null otherwise.
        const ProjectFolder* folder = nullptr;
        const Graph* graph = nullptr;
    };

    // Entries point into the project, which must outlive this index.
    explicit FolderContents(const Project& project);

    // The level under `parent` (none: the top level). Items whose folder names no existing folder
    // belong to a level no one lists.
    const std::vector<Entry>& level(const std::optional<Uuid>& parent) const;

private:
    std::vector<Entry>& bucket(const std::optional<Uuid>& parent);

    std::vector<Entry> top_;
    std::unordered_map<Uuid, std::vector<Entry>> levels_;
};

}  // namespace lumetrax
