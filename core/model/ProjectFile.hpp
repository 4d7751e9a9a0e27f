// The project file: one Project as indented JSON with sorted keys, extension "lumetrax".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/AtomicFile.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::ProjectFile {

inline constexpr std::string_view extension = "lumetrax";

// All or nothing: throws CodingError for text that is not a project.
Project parse(std::string_view text);
// Throws CodingError when the project holds a number that is not finite.
std::string serialize(const Project& project);

// Throws FileError or CodingError; a failed read changes nothing, a failed write leaves the
// previous file as it was.
Project read(const std::filesystem::path& path);
void write(const Project& project, const std::filesystem::path& path);

}  // namespace lumetrax::ProjectFile
