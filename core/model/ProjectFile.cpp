// Reading and writing the project file.
#include "core/model/ProjectFile.hpp"

namespace lumetrax::ProjectFile {

Project parse(std::string_view text) { return Coding::decode<Project>(text); }

std::string serialize(const Project& project) { return Coding::encode(project); }

Project read(const std::filesystem::path& path) { return parse(AtomicFile::read(path)); }

void write(const Project& project, const std::filesystem::path& path) {
    // Streamed: a large project never exists twice as text. A number that cannot be written
    // stops the stream and the previous file stays as it was.
    Json tree = project.toJSON();
    AtomicFile::write(path, [&](const AtomicFile::ByteSink& sink) { Coding::serialize(tree, sink); });
}

}  // namespace lumetrax::ProjectFile
