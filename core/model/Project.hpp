// Project: the whole document (worksheets, graphs, page layouts, folders and stored analyses),
// its look-ups by UUID, unique naming and the folder tree operations. The project file is
// exactly its JSON coding.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/model/AnalysisOperation.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Graph.hpp"
#include "core/model/PlotSpec.hpp"
#include "core/model/ProjectFolder.hpp"
#include "core/model/Series.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

struct Project {
    std::int64_t version = 1;
    std::vector<Worksheet> worksheets;
    std::vector<Graph> graphs;
    // The three optional lists keep "none" apart from an empty list; the document's own
    // operations store none for an empty list.
    std::optional<std::vector<FigureLayout>> layouts;
    std::optional<std::vector<ProjectFolder>> folders;
    std::optional<std::vector<AnalysisOperation>> operations;

    // Accessors over the optional lists: none reads as empty, an empty list is stored as none.
    std::vector<FigureLayout> figureLayouts() const { return layouts.value_or(std::vector<FigureLayout>{}); }
    void setFigureLayouts(std::vector<FigureLayout> list);
    std::vector<ProjectFolder> projectFolders() const { return folders.value_or(std::vector<ProjectFolder>{}); }
    void setProjectFolders(std::vector<ProjectFolder> list);

    const Worksheet* worksheet(const Uuid& id) const;
    std::optional<std::size_t> worksheetIndex(const Uuid& id) const;
    std::optional<std::size_t> graphIndex(const Uuid& id) const;
    std::optional<std::size_t> layoutIndex(const Uuid& id) const;
    // A column looked up only within the named worksheet.
    std::optional<Column> column(const Uuid& worksheetID, const Uuid& columnID) const;

    // The points of a Y column: the one road from columns to plottable data. Never fails: a
    // missing worksheet or Y column gives an empty series, a missing X column row numbers, a
    // missing error column no error list. Columns are looked up in the named worksheet only.
    // onlyMasked false leaves out the Y column's masked rows; true keeps only those.
    Series series(const Uuid& worksheetID, const std::optional<Uuid>& xColumnID, const Uuid& yColumnID,
                  const std::optional<Uuid>& errorColumnID, const std::optional<Uuid>& xErrorColumnID,
                  bool onlyMasked) const;
    // The unmasked points of a plot.
    Series series(const PlotSpec& plot) const;

    // Base followed by 1, 2, 3 ...: the first name no item of the kind has; never the bare base.
    std::string uniqueWorksheetName(const std::string& base) const;
    std::string uniqueGraphName(const std::string& base) const;
    std::string uniqueLayoutName(const std::string& base) const;
    static std::string unique(const std::string& base, const std::vector<std::string>& existing);

    // Folder tree.
    std::optional<std::size_t> folderIndex(const Uuid& id) const;
    // Folders under a parent (none: the top level) in file-browser order; ties keep list order.
    std::vector<ProjectFolder> subfolders(const std::optional<Uuid>& parent) const;
    std::set<Uuid> folderAndDescendants(const Uuid& id) const;
    // "Spectra / 2024 / Run 3"; at most the 64 names nearest to the folder.
    std::string folderPath(const std::optional<Uuid>& id) const;
    // The base itself when free among the siblings, else "base 2", "base 3" ...
    std::string uniqueFolderName(const std::string& base, const std::optional<Uuid>& parent) const;
    // The folder with exactly this name under the parent, made when missing.
    Uuid folder(const std::string& named, const std::optional<Uuid>& parent);
    // Deletes one folder; its items and subfolders move one level up.
    void removeFolder(const Uuid& id);

    static Project fromJSON(const Json& json);
    Json toJSON() const;
};

}  // namespace lumetrax
