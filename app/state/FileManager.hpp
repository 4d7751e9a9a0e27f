// FileManager: asks the desktop's file manager to show a file or folder selected in its parent
// folder (the freedesktop FileManager1 ShowItems call on the session bus). Where no file manager
// answers that call, the item itself is opened: a folder in the file manager, a file in its
// default application.
#pragma once

#include <QString>

namespace lumetrax::FileManager {

// Returns at once; the answer of the bus is awaited in the event loop.
void showItem(const QString& path);

}  // namespace lumetrax::FileManager
