// ScriptLibrary: the "Scripts" folder in the user folder, where the user's JavaScript files
// live, and its listing for the scripts menu.
#pragma once

#include <QString>
#include <QStringList>

namespace lumetrax::ScriptLibrary {

// The script folder, created when missing (a failure to create it is no failure here).
QString folder();

// The paths of the scripts: every entry directly in the folder, hidden ones included, whose
// name extension is "js" in any letter case (a folder so named too), in the order of the file
// browser (letter case ignored, digit runs by value). Read anew at each call; empty when the
// folder cannot be listed.
QStringList files();

}  // namespace lumetrax::ScriptLibrary
