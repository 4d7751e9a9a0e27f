// KeyMap: every keyboard shortcut of the menu bar in one table, written with the symbols the
// menus were designed with (⌘ command, ⌥ option, ⇧ shift) and turned into Qt key sequences with
// ⌘ as Ctrl, ⌥ as Alt and ⇧ as Shift. The menus take their keys from here and nowhere else, so
// that no two items can share one.
#pragma once

#include <optional>
#include <span>

#include <QKeySequence>
#include <QList>
#include <QString>

namespace lumetrax::KeyMap {

struct Entry {
    // The English title of the menu and of the item, as the menus pass them to the look-up.
    const char* menu;
    const char* item;
    // One key character after its modifiers ("⌥⇧⌘N", "⌘?"), or a function key ("F11").
    const char* keys;
};

// The program's own items, then the standard items the bar keeps (Quit, the clipboard items,
// the window items), in the order of the menu bar.
std::span<const Entry> entries();

// "⌥⌘1" as Ctrl+Alt+1, "F11" as F11; an empty sequence for a text that names no key.
QKeySequence sequence(const char* keys);

// A text with the keys written in those symbols ("Rescale to show all data (⌘R)") as this platform
// names them ("… (Ctrl+R)"); ↩ stands for Return. Symbols followed by no key become the names
// of their modifiers ("⌥-click" reads "Alt-click").
QString platformText(const QString& text);

// Every key of an item, the table's key first. The manual's "⌘?" also answers to F1, and to
// Ctrl+Shift+? where the platform reports the Shift that typing "?" needs on most layouts.
QList<QKeySequence> shortcuts(const QString& menu, const QString& item);

// The table's key of an item, if it has one.
std::optional<QKeySequence> primary(const QString& menu, const QString& item);

}  // namespace lumetrax::KeyMap
