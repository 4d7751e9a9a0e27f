// HelpResources: where the application's resources are found: the folder "Help" with the HTML
// manual and its PDF copy, and the folder "Examples" of sample data files. The resource folder is
// "resources" beside the executable (the build tree) or, installed, "../share/lumetrax" from the
// executable's folder; tests point it elsewhere. Every answer is worked out again on each call, so
// files that appear or vanish while the program runs are seen.
#pragma once

#include <optional>

#include <QString>

namespace lumetrax::HelpResources {

// The PDF manual's file name inside the Help folder, shown as the proposed name when it is saved.
QString manualPDFName();

// The resource folder; none when no candidate folder exists.
std::optional<QString> resourceFolder();
// Replaces the search for the resource folder (none: search again). The folder need not exist.
void overrideResourceFolder(std::optional<QString> folder);

// The Help folder, only when it holds "manual.html".
std::optional<QString> directory();
// The PDF manual, only when the Help folder is present and the file exists.
std::optional<QString> manualPDF();
// The Examples folder, only when it exists.
std::optional<QString> examples();
// The Examples folder whether it exists or not; none without a resource folder.
std::optional<QString> examplesPath();

}  // namespace lumetrax::HelpResources
