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
    // stops the stream and the previous file stays as it was.
    Json tree = project.toJSON();
    AtomicFile::write(path, [&](const AtomicFile::ByteSink& sink) { Coding::serialize(tree, sink); });
}

}  // namespace lumetrax::ProjectFile
