// Reading and writing the project file.
#include "core/model/ProjectFile.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "core/model/CellLists.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::ProjectFile {

namespace {

// Gives the pages of a large text back to the system a piece at a time, before the text is freed.
// Freed at once, it is unmapped in one call that holds the process's memory map for tens of
// milliseconds, and a thread that maps or faults in memory meanwhile (the main thread painting
// the windows while a worker opens a file) waits as long; between pieces the map is free. The
// text must not be read afterwards.
void returnPagesInPieces(std::string& text) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || text.size() < (std::size_t{32} << 20)) return;
    const auto mask = ~static_cast<std::uintptr_t>(page - 1);
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(text.data()) + static_cast<std::uintptr_t>(page) - 1) & mask;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.size()) & mask;
    constexpr std::uintptr_t piece = std::uintptr_t{4} << 20;
    for (std::uintptr_t at = begin; at < end; at += piece)
        ::madvise(reinterpret_cast<void*>(at), std::min(piece, end - at), MADV_DONTNEED);
}

// The tree of a project without its cells, and its cells where the tree leaves them out. The
// tree is made without the cells, which are written straight from the columns: the whole text is
// then measured in cells and can be stopped between them.
struct Written {
    Json tree;
    Coding::CellSource cells;
};

Written written(const Project& project) {
    Project skeleton = project;  // shares the cells
    std::int64_t total = 0;
    for (Worksheet& sheet : skeleton.worksheets)
        for (Column& column : sheet.columns) {
            total += static_cast<std::int64_t>(column.values.size());
            column.values = Cells();
        }
    Coding::CellSource cells{{"worksheets", "*", "columns", "*", "values"},
                             [&project](const std::vector<std::size_t>& at) -> const Cells* {
                                 if (at.size() != 2 || at[0] >= project.worksheets.size()) return nullptr;
                                 const std::vector<Column>& columns = project.worksheets[at[0]].columns;
                                 return at[1] < columns.size() ? &columns[at[1]].values : nullptr;
                             },
                             total};
    return {skeleton.toJSON(), std::move(cells)};
}

// The project's text handed to `sink` in pieces. Streamed: a large project never exists twice as
// text, nor as a tree of its cells. A number that cannot be written stops the stream.
void stream(const Project& project, const AtomicFile::ByteSink& sink) {
    const Written w = written(project);
    Coding::serialize(w.tree, w.cells, sink);
}

}  // namespace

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

std::string serialize(const Project& project) {
    // Written once into room made for the longest text the project can have (the cells read only
    // for their count), of which only the pages the text fills are ever brought in: a string grown
    // piece by piece would copy itself a dozen times and fault in every fresh 4 KiB of each copy,
    // and text gathered elsewhere first would be copied once more, over fresh pages again.
    const Written w = written(project);
    const std::size_t room = Coding::serializedSizeBound(w.tree, w.cells);
    std::string text;
    try {
        text.reserve(room);
        adviseHugePages(text.data(), room);
    } catch (const std::bad_alloc&) {
        // Room the system will not promise (the bound of a huge project of short numbers can be
        // twice its text): the string grows as it is written instead.
    }
    Coding::serialize(w.tree, w.cells, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

Project read(const std::filesystem::path& path) {
    // Reading the bytes and parsing them take about as long as each other: each fills half of the
    // progress, so that it rises steadily through the whole open.
    constexpr std::int64_t whole = 1'000'000;
    std::string text;
    {
        TaskControl::Stage reading(0, whole / 2, whole);
        text = AtomicFile::read(path);
    }
    TaskControl::Stage parsing(whole / 2, whole, whole);
    Project project = parse(text);
    returnPagesInPieces(text);
    return project;
}

void write(const Project& project, const std::filesystem::path& path) {
    // The previous file stays as it was when the stream stops.
    AtomicFile::write(path, [&](const AtomicFile::ByteSink& sink) { stream(project, sink); });
}

}  // namespace lumetrax::ProjectFile
