// Reading and writing the project file.
#include "core/model/ProjectFile.hpp"

#include "core/model/CellLists.hpp"

namespace lumetrax::ProjectFile {

Project parse(std::string_view text) {
    // The cells, nearly all of a large file, go straight into their columns.
    Coding::CellLists cells{{"worksheets", "*", "columns", "*", "values"}, {}};
    Project project = Coding::read<Project>(Coding::parse(text, cells));
    for (Coding::CellLists::Found& found : cells.found) {
        // The records were read in the file's order, so every index names the column it was found in.
        const std::size_t sheet = found.indices.at(0), column = found.indices.at(1);
        if (sheet >= project.worksheets.size() || column >= project.worksheets[sheet].columns.size())
            throw CodingError("The cells of a column have no column to go to.");
        project.worksheets[sheet].columns[column].values = std::move(found.cells);
    }
    return project;
}

std::string serialize(const Project& project) { return Coding::encode(project); }

Project read(const std::filesystem::path& path) { return parse(AtomicFile::read(path)); }

void write(const Project& project, const std::filesystem::path& path) {
    // Streamed: a large project never exists twice as text. A number that cannot be written
    // stops the stream and the previous file stays as it was. The tree is made without the
    // cells, which are written straight from the columns: the whole save is then measured in
    // cells and can be stopped between them.
    Project skeleton = project;  // shares the cells
    std::int64_t total = 0;
    for (Worksheet& sheet : skeleton.worksheets)
        for (Column& column : sheet.columns) {
            total += static_cast<std::int64_t>(column.values.size());
            column.values = Cells();
        }
    const Json tree = skeleton.toJSON();
    Coding::CellSource cells{{"worksheets", "*", "columns", "*", "values"},
                             [&project](const std::vector<std::size_t>& at) -> const Cells* {
                                 if (at.size() != 2 || at[0] >= project.worksheets.size()) return nullptr;
                                 const std::vector<Column>& columns = project.worksheets[at[0]].columns;
                                 return at[1] < columns.size() ? &columns[at[1]].values : nullptr;
                             },
                             total};
    AtomicFile::write(path, [&](const AtomicFile::ByteSink& sink) { Coding::serialize(tree, cells, sink); });
}

}  // namespace lumetrax::ProjectFile
