// The symbol names of the views mapped onto theme icons with a standard-icon fallback; the graph
// tools' names onto drawn glyphs.
#include "app/shell/SymbolImage.hpp"

#include <QApplication>
#include <QHash>
#include <QStyle>

#include "app/shell/ToolGlyphs.hpp"

namespace lumetrax::SymbolImage {

namespace {

// Names one symbol's two sources: the icon name looked up in the desktop theme, and the style's
// picture used when the theme lacks it.
struct Mapping {
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// The hash is built on the first call and shared by later ones. Returning a reference lets icon()
// compare an iterator from constFind() with constEnd() of the same container.
const QHash<QString, Mapping>& table() {
    static const QHash<QString, Mapping> mappings{
        {"folder", {"folder", QStyle::SP_DirIcon}},
        {"plus", {"list-add", QStyle::SP_FileDialogNewFolder}},
        {"tablecells", {"x-office-spreadsheet", QStyle::SP_FileDialogDetailedView}},
        {"cube", {"applications-graphics", QStyle::SP_DesktopIcon}},
        {"chart.xyaxis.line", {"x-office-drawing", QStyle::SP_FileDialogContentsView}},
        {"square.grid.2x2", {"view-grid", QStyle::SP_FileDialogListView}},
        {"square.and.arrow.down", {"document-import", QStyle::SP_DialogOpenButton}},
        {"square.and.arrow.up", {"document-export", QStyle::SP_DialogSaveButton}},
        {"function", {"accessories-calculator", QStyle::SP_FileDialogInfoView}},
        {"terminal", {"utilities-terminal", QStyle::SP_ComputerIcon}},
        {"sidebar.right", {"view-right-pane", QStyle::SP_TitleBarShadeButton}},
        {"list.bullet", {"view-list-text", QStyle::SP_FileDialogListView}},
        {"arrow.down.doc", {"document-save-as", QStyle::SP_DialogSaveButton}},
        {"play.fill", {"media-playback-start", QStyle::SP_MediaPlay}},
        {"stop.fill", {"media-playback-stop", QStyle::SP_MediaStop}},
        {"trash", {"user-trash", QStyle::SP_TrashIcon}},
    };
    return mappings;
}

}  // namespace

// "folder" is in the table and gives the theme's icon or SP_DirIcon; "scope" is not, so ToolGlyphs
// draws it. A name that neither knows comes back as a null icon.
QIcon icon(const QString& name) {
    const auto found = table().constFind(name);
    if (found == table().constEnd()) return ToolGlyphs::icon(name);
    // fromTheme() takes the fallback as an argument, so it is fetched from the style even when the
    // theme has the icon. This needs a running QApplication.
    QIcon standard = QApplication::style()->standardIcon(found->fallback);
    return QIcon::fromTheme(QString::fromLatin1(found->themeName), standard);
}

}  // namespace lumetrax::SymbolImage
