// SystemMenuLocalizer: titles the standard items of the menu bar (Quit, Cut, Copy, Paste, Delete,
// Select All, the window items, the File, Edit, Window and Help menu titles) in the interface
// language from small tables of its own, and keeps them so while items are added or changed.
// Items are recognised by their selector name (MenuFramework) or, failing that, by a present
// title in any of the three languages; the program's own items carry no selector and are left
// alone. Main thread only.
#pragma once

#include "app/localization/L10n.hpp"

namespace lumetrax::SystemMenuLocalizer {

// Remembers the language, starts watching the main menu's menus once, and retitles at once, at
// the next turn of the event loop and again 0.3 s later.
void apply(Lang lang);

// Full passes run so far in this process; lets tests see that retitling settles.
long passCount();

}  // namespace lumetrax::SystemMenuLocalizer
