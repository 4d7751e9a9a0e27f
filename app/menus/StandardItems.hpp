// StandardItems: the standard menus and items that a Linux desktop does not put into a menu bar
// by itself: the File, Edit, Window and Help menus, Quit, the clipboard items that act on the
// focused widget, and Minimize, Zoom and full screen. They are made with English titles and
// their selector names; SystemMenuLocalizer titles them in the interface language.
#pragma once

#include <functional>

class QMainWindow;
class QMenu;
class QMenuBar;

namespace lumetrax::StandardItems {

// A standard menu of the bar with its English title ("File", "Edit", "Window", "Help").
QMenu* addMenu(QMenuBar* bar, const char* title);

// "Quit Lumetrax", which calls `quit`.
void addQuit(QMenu* file, std::function<void()> quit);

// Cut, Copy, Paste, Delete and Select All, each for the focused widget.
void addClipboardItems(QMenu* edit);

// Minimize, Zoom and Enter/Exit Full Screen for the active window (the main window when no
// window is active). The full-screen title follows the main window's state.
void addWindowItems(QMenu* window, QMainWindow* mainWindow);

}  // namespace lumetrax::StandardItems
