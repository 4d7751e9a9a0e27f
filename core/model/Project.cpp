// Project look-ups, unique naming, the folder tree and the coding of the whole document.
#include "core/model/Project.hpp"

#include <algorithm>

#include "core/model/UnicodeText.hpp"

namespace lumetrax {

// An empty list is stored as none, so toJSON has no layouts to write after the last one is
// removed.
void Project::setFigureLayouts(std::vector<FigureLayout> list) {
    if (list.empty()) layouts.reset();
    else layouts = std::move(list);
}

void Project::setProjectFolders(std::vector<ProjectFolder> list) {
    if (list.empty()) folders.reset();
    else folders = std::move(list);
}

// The pointer leads into the worksheets list, so adding or removing a worksheet may leave it
// dangling. Null when no worksheet has the id.
const Worksheet* Project::worksheet(const Uuid& id) const {
    auto i = worksheetIndex(id);
    return i ? &worksheets[*i] : nullptr;
}

// Searches from the front, so the first match wins if an id occurs twice. The index holds only
// until the list changes.
std::optional<std::size_t> Project::worksheetIndex(const Uuid& id) const {
    for (std::size_t i = 0; i < worksheets.size(); ++i)
        if (worksheets[i].id == id) return i;
    return std::nullopt;
}

std::optional<std::size_t> Project::graphIndex(const Uuid& id) const {
    for (std::size_t i = 0; i < graphs.size(); ++i)
        if (graphs[i].id == id) return i;
    return std::nullopt;
}

std::optional<std::size_t> Project::layoutIndex(const Uuid& id) const {
    if (!layouts) return std::nullopt;
    for (std::size_t i = 0; i < layouts->size(); ++i)
        if ((*layouts)[i].id == id) return i;
    return std::nullopt;
}

// Returns a copy, which stays valid when the worksheet changes later, unlike the pointer
// worksheet() gives.
std::optional<Column> Project::column(const Uuid& worksheetID, const Uuid& columnID) const {
    const Worksheet* sheet = worksheet(worksheetID);
    if (!sheet) return std::nullopt;
    if (const Column* c = sheet->column(columnID)) return *c;
    return std::nullopt;
}

// The number is appended even when the base itself is free: with "Graph1" and "Graph3" taken,
// "Graph" gives "Graph2". The loop ends because the taken names are finite.
std::string Project::unique(const std::string& base, const std::vector<std::string>& existing) {
    // Canonically equivalent names count as the same name.
    std::unordered_set<std::string> taken;
    for (const auto& name : existing) taken.insert(UnicodeText::nfc(name));
    const std::string normalisedBase = UnicodeText::nfc(base);
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = normalisedBase + std::to_string(n);
        // The normal form serves only for comparing; the name returned keeps the caller's spelling
        // of the base.
        if (!taken.count(candidate)) return base + std::to_string(n);
    }
}

std::string Project::uniqueWorksheetName(const std::string& base) const {
    std::vector<std::string> names;
    for (const auto& w : worksheets) names.push_back(w.name);
    return unique(base, names);
}

std::string Project::uniqueGraphName(const std::string& base) const {
    std::vector<std::string> names;
    for (const auto& g : graphs) names.push_back(g.name);
    return unique(base, names);
}

std::string Project::uniqueLayoutName(const std::string& base) const {
    std::vector<std::string> names;
    if (layouts)
        for (const auto& l : *layouts) names.push_back(l.name);
    return unique(base, names);
}

std::optional<std::size_t> Project::folderIndex(const Uuid& id) const {
    if (!folders) return std::nullopt;
    for (std::size_t i = 0; i < folders->size(); ++i)
        if ((*folders)[i].id == id) return i;
    return std::nullopt;
}

// With no parent, picks the top-level folders. The result holds copies, so changing them leaves
// the project untouched.
std::vector<ProjectFolder> Project::subfolders(const std::optional<Uuid>& parent) const {
    std::vector<ProjectFolder> children;
    if (folders)
        for (const auto& f : *folders)
            if (f.parentID == parent) children.push_back(f);
    // The sort is stable, so names that compare equal keep their stored order.
    std::stable_sort(children.begin(), children.end(), [](const ProjectFolder& a, const ProjectFolder& b) {
        return UnicodeText::naturalCompare(a.name, b.name) < 0;
    });
    return children;
}

// Walks down with a stack instead of recursion, so deep trees are no trouble. The given id is in
// the result even when no folder has it.
std::set<Uuid> Project::folderAndDescendants(const Uuid& id) const {
    std::set<Uuid> result{id};
    std::vector<Uuid> stack{id};
    while (!stack.empty()) {
        Uuid current = stack.back();
        stack.pop_back();
        if (!folders) continue;
        for (const auto& f : *folders) {
            // A folder already collected is never visited again, so cycles end the walk.
            if (f.parentID == current && !result.count(f.id)) {
                result.insert(f.id);
                stack.push_back(f.id);
            }
        }
    }
    return result;
}

// Climbs from the folder to its topmost ancestor, then joins the names in reverse: collecting
// "Raw", then "Data" gives "Data / Raw".
std::string Project::folderPath(const std::optional<Uuid>& id) const {
    if (!id) return {};
    std::vector<std::string> names;
    std::optional<Uuid> current = id;
    // The limit of 64 steps ends the climb when parents form a cycle; a deeper path loses its
    // topmost names.
    for (int step = 0; step < 64 && current; ++step) {
        auto index = folderIndex(*current);
        // A parent id that matches no folder ends the climb, and the path starts below it; an
        // unknown starting id gives an empty path.
        if (!index) break;
        const auto& f = (*folders)[*index];
        names.push_back(f.name);
        current = f.parentID;
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += " / ";
        path += *it;
    }
    return path;
}

// Unlike unique(), tries the bare base first and then counts from 2 after a space: with "Data" and
// "Data 2" taken, the answer is "Data 3". Only folders under the same parent count.
std::string Project::uniqueFolderName(const std::string& base, const std::optional<Uuid>& parent) const {
    std::unordered_set<std::string> taken;
    for (const auto& f : subfolders(parent)) taken.insert(UnicodeText::nfc(f.name));
    const std::string normalisedBase = UnicodeText::nfc(base);
    if (!taken.count(normalisedBase)) return base;
    for (std::uint64_t n = 2;; ++n)
        if (!taken.count(normalisedBase + " " + std::to_string(n))) return base + " " + std::to_string(n);
}

// Finds or makes: a folder under this parent with a canonically equal name is reused, so repeated
// calls give the same id. The parent id itself is not checked.
Uuid Project::folder(const std::string& named, const std::optional<Uuid>& parent) {
    if (folders)
        for (const auto& f : *folders)
            if (f.parentID == parent && UnicodeText::canonicallyEqual(f.name, named)) return f.id;
    ProjectFolder made{Uuid::random(), named, parent};
    if (!folders) folders.emplace();
    folders->push_back(made);
    return made.id;
}

// Deletes only the folder, not its contents, which move up one level: removing B from A / B / C
// leaves A / C. Contents of a top-level folder get no parent. An unknown id changes nothing.
void Project::removeFolder(const Uuid& id) {
    auto index = folderIndex(id);
    if (!index) return;
    // Copied rather than referenced, because the folder list is changed below while the value is
    // still in use.
    const std::optional<Uuid> parent = (*folders)[*index].parentID;
    for (auto& w : worksheets)
        if (w.folderID == id) w.folderID = parent;
    for (auto& g : graphs)
        if (g.folderID == id) g.folderID = parent;
    if (layouts)
        for (auto& l : *layouts)
            if (l.folderID == id) l.folderID = parent;
    // Subfolders move up before the folder is erased, so none is left pointing at an id that is
    // gone.
    for (auto& f : *folders)
        if (f.parentID == id) f.parentID = parent;
    std::erase_if(*folders, [&](const ProjectFolder& f) { return f.id == id; });
    // Back to none when the last folder goes, as setProjectFolders does for an empty list.
    if (folders->empty()) folders.reset();
}

// The version is stored as read and not compared with anything here, nor are the ids that link
// folders, worksheets and graphs; the look-ups above answer none or null for an id without a
// match.
Project Project::fromJSON(const Json& json) {
    using namespace Coding;
    Project p;
    p.version = required<std::int64_t>(json, "version");
    p.worksheets = required<std::vector<Worksheet>>(json, "worksheets");
    p.graphs = required<std::vector<Graph>>(json, "graphs");
    p.layouts = optional<std::vector<FigureLayout>>(json, "layouts");
    p.folders = optional<std::vector<ProjectFolder>>(json, "folders");
    p.operations = optional<std::vector<AnalysisOperation>>(json, "operations");
    return p;
}

Json Project::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "version", version);
    put(json, "worksheets", worksheets);
    put(json, "graphs", graphs);
    putOptional(json, "layouts", layouts);
    putOptional(json, "folders", folders);
    putOptional(json, "operations", operations);
    return json;
}

}  // namespace lumetrax
