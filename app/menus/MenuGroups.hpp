// The builders of the menu bar's groups, one source file each: the program's items of the File,
// Edit and Help menus, and the eight menus of its own in bar order (Plot, Graph, Columns,
// Analysis, Statistics, Data, Scripts, Language).
#pragma once

class QMenu;
class QMenuBar;
class QString;

namespace lumetrax {

class MenuBuilder;

namespace FileMenu {
// New, open, import and example data; save; export and copy of the current page.
void build(MenuBuilder& b, QMenu* file);
}  // namespace FileMenu

namespace EditMenu {
// Undo and Redo first, then the clipboard items, then paste of data as a new worksheet.
void build(MenuBuilder& b, QMenu* edit);
}  // namespace EditMenu

namespace HelpMenu {
// The manual, six of its topics and the two help actions.
void build(MenuBuilder& b, QMenu* help);
// Shows the manual at an anchor ("" is its top): every call is a new request to the help window.
void showManual(MenuBuilder& b, const char* anchor);
}  // namespace HelpMenu

namespace PlotMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}
namespace GraphMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}
namespace ColumnsMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}
namespace AnalysisMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}
namespace StatisticsMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}
namespace DataMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}
namespace ScriptsMenu {
void build(MenuBuilder& b, QMenuBar* bar);
// Reads the script as strict UTF-8 and asks the script window to run it; a file that cannot be
// read, or is not valid UTF-8, does nothing at all.
void runScript(MenuBuilder& b, const QString& path);
}  // namespace ScriptsMenu
namespace LanguageMenu {
void build(MenuBuilder& b, QMenuBar* bar);
}

}  // namespace lumetrax
