// ScriptResources: the script files built into the program (the prelude and the examples).
#pragma once

#include <QByteArray>
#include <QString>

namespace lumetrax::ScriptResources {

// The bytes of a built-in file by its name below the scripting folder ("ScriptPrelude.js",
// "examples/peaks.js"); empty when there is none.
QByteArray read(const QString& name);

}  // namespace lumetrax::ScriptResources
