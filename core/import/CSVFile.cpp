// CSVParser::importFile: a delimited-text file from disk into a worksheet, read once through
// FileText so that UTF-8 files are parsed where they lie.
#include <new>

#include "core/import/CSVParser.hpp"
#include "core/import/FileText.hpp"

namespace lumetrax::CSVParser {

Worksheet importFile(const std::filesystem::path& path, std::string name, ImportOptions options) {
    FileText file;
    try {
        file = FileText::read(path);
        (void)file.text();
    } catch (const std::bad_alloc&) {
        Worksheet sheet = Worksheet::empty(std::move(name));
        sheet.notes = std::string(outOfMemoryMessage);
        return sheet;
    }
    return parseFile(file, std::move(name), options);
}

}  // namespace lumetrax::CSVParser
