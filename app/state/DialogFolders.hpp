// DialogFolders: the folder each kind of file dialog chose from last, kept across runs in the user
// defaults, so that the next dialog of that kind opens there: projects (open and save), data
// (import), exported pages and scripts each remember their own.
#pragma once

#include <QString>
#include <QUrl>

namespace lumetrax::DialogFolders {

enum class Kind { projects, import, exports, scripts };

// The user-defaults key of a kind ("LumetraxFolderProjects" …).
QString key(Kind kind);

// Where a dialog of this kind opens: the folder it chose from last while that folder still
// exists, else `fallback` when given and existing, else the user's documents folder, else home.
QString folder(Kind kind, const QString& fallback = {});

// Remembers the folder of a chosen file; a file that is not local changes nothing.
void remember(Kind kind, const QUrl& chosenFile);
void remember(Kind kind, const QString& chosenPath);

}  // namespace lumetrax::DialogFolders
