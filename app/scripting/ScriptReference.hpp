// ScriptReference: the plain-text summary of the script interface and of the analysis options
// that the script window shows, unchanged in every interface language.
#pragma once

#include <QString>

namespace lumetrax::ScriptReference {

// The card: its lines joined by line feeds, no line feed after the last.
const QString& text();

}  // namespace lumetrax::ScriptReference
