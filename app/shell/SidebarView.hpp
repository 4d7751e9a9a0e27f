// SidebarView: the project navigator, the sidebar column of the main window. It shows the project
// as a tree of folders holding worksheets, graphs, page layouts and further folders (or, while
// the search field holds text, a flat list of matching items), keeps the tree's selection and
// AppState::selection in step, and offers the list's context menu, drops onto the list (moved to
// the top level), a bar under the list with the "New" menu and the active folder's path, and
// the one rename alert that the rows' "Rename…" opens. It keeps no document data: every change
// goes through an AppState action.
//
// Folder rows start expanded when they are made: on the first show, for a new folder, for a
// folder that moved to another parent (with everything below it) and when the search is
// cleared. Every other rebuild keeps what the user expanded or collapsed.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "app/shell/SidebarModel.hpp"
#include "app/state/SidebarItem.hpp"

class QLabel;
class QLineEdit;
class QMimeData;
class QToolButton;

namespace lumetrax {

class AppState;
class HeadElidedLabel;
class RenameDialog;
class SidebarTree;

class SidebarView final : public QWidget {
    Q_OBJECT

public:
    // The width the navigator column asks of the split view.
    static constexpr int minimumColumnWidth = 190;
    static constexpr int idealColumnWidth = 230;
    static constexpr int maximumColumnWidth = 340;

    explicit SidebarView(AppState& state, QWidget* parent = nullptr);
    ~SidebarView() override;

    QSize sizeHint() const override;

    // View state.
    const std::optional<SidebarItem>& renaming() const { return renaming_; }
    const QString& newName() const { return newName_; }
    const QString& filter() const { return filter_; }
    // Whether the folder's row is shown expanded; false for a folder without a row.
    bool isExpanded(const Uuid& folderID) const;

    // What a row's "Rename…" does: the name goes into the alert's field, then the alert opens.
    void requestRename(const SidebarItem& item, const QString& currentName);

    // The parts, for the window that hosts the navigator and for tests.
    QLineEdit* searchField() const { return search_; }
    SidebarTree* tree() const { return tree_; }
    const SidebarModel& model() const { return model_; }
    QToolButton* newButton() const { return newButton_; }
    QWidget* folderBox() const { return folderBox_; }
    HeadElidedLabel* folderLabel() const { return folderLabel_; }
    RenameDialog* renameDialog() const { return renameDialog_; }
    // The context menu opened last, while it is open.
    QMenu* contextMenu() const { return contextMenu_; }

private:
    struct Expansion {
        std::vector<Uuid> chain;  // the folder ids from the top level down to the folder
        bool expanded = true;
    };

    void rebuild();
    void showSelection();
    void takeSelectionFromTree();
    void updateBar();
    void retranslate();
    void openContextMenu(const QPoint& position);
    bool drop(const QModelIndex& target, const QMimeData& data);
    void setExpanded(const Uuid& folderID, bool expanded);

    AppState& state_;
    SidebarModel model_;
    QLineEdit* search_;
    SidebarTree* tree_;
    QToolButton* newButton_;
    QMenu* newMenu_;
    QWidget* folderBox_;
    QLabel* folderIcon_;
    HeadElidedLabel* folderLabel_;
    RenameDialog* renameDialog_;
    QPointer<QMenu> contextMenu_;

    std::optional<SidebarItem> renaming_;
    QString newName_;
    QString filter_;
    std::unordered_map<Uuid, Expansion> expansion_;
    // Set while the view itself changes the tree, so that the tree's signals are not taken for
    // the user's.
    bool rebuilding_ = false;
};

}  // namespace lumetrax
