// ScriptPaths: how the file natives read the paths scripts give them (tilde expansion) and list
// the entries of one folder that match a wildcard pattern, in the order file browsers show them.
#pragma once

#include <string>
#include <vector>

namespace lumetrax::ScriptPaths {

// "~" and "~/…" stand for the home folder, "~name" and "~name/…" for that user's home folder;
// every other path, and a tilde naming no known user, is returned unchanged.
std::string expandTilde(const std::string& path);

// The full paths of the folder's entries (files and subfolders, one level) whose names match the
// fnmatch pattern with case folding; names starting with "." are never listed. Sorted in natural
// order (case ignored, digit runs by value), stable. A folder that cannot be read gives nothing.
std::vector<std::string> list(const std::string& folder, const std::string& pattern);

}  // namespace lumetrax::ScriptPaths
