// The project tree's levels, indexed in one pass.
#include "app/shell/FolderContents.hpp"

#include <algorithm>

#include "core/model/UnicodeText.hpp"

namespace lumetrax {

std::vector<FolderContents::Entry>& FolderContents::bucket(const std::optional<Uuid>& parent) {
    return parent ? levels_[*parent] : top_;
}

FolderContents::FolderContents(const Project& project) {
    // Folders first, each level sorted by name: the sort keys give exactly the order of the
    // natural comparison, computed once per name instead of once per comparison.
    if (project.folders) {
        std::unordered_map<const ProjectFolder*, std::string> keys;
        for (const ProjectFolder& folder : *project.folders) {
            bucket(folder.parentID).push_back({sidebar::Folder{folder.id}, folder.name, &folder});
            keys.emplace(&folder, UnicodeText::naturalSortKey(folder.name));
        }
        auto byName = [&keys](const Entry& a, const Entry& b) { return keys.at(a.folder) < keys.at(b.folder); };
        std::stable_sort(top_.begin(), top_.end(), byName);
        for (auto& [id, entries] : levels_) std::stable_sort(entries.begin(), entries.end(), byName);
    }
    for (const Worksheet& sheet : project.worksheets)
        bucket(sheet.folderID).push_back({sidebar::Worksheet{sheet.id}, sheet.name, nullptr});
    for (const Graph& graph : project.graphs)
        bucket(graph.folderID).push_back({sidebar::Graph{graph.id}, graph.name, nullptr, &graph});
    if (project.layouts)
        for (const FigureLayout& layout : *project.layouts)
            bucket(layout.folderID).push_back({sidebar::Layout{layout.id}, layout.name, nullptr});
}

const std::vector<FolderContents::Entry>& FolderContents::level(const std::optional<Uuid>& parent) const {
    static const std::vector<Entry> none;
    if (!parent) return top_;
    const auto found = levels_.find(*parent);
    return found == levels_.end() ? none : found->second;
}

}  // namespace lumetrax
