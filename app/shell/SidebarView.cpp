// The project navigator: search, tree, selection, list menu and drops, bar and rename alert.
#include "app/shell/SidebarView.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/localization/L10n.hpp"
#include "app/shell/FolderRow.hpp"
#include "app/shell/HeadElidedLabel.hpp"
#include "app/shell/ItemRow.hpp"
#include "app/shell/NavigatorDrop.hpp"
#include "app/shell/RenameDialog.hpp"
#include "app/shell/WindowConstraints.hpp"
#include "app/shell/SidebarTree.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Keeps the project navigator and AppState in step in both directions. A change of project,
// language or search text runs rebuild(), which refills the model, restores the open folders and
// ends in showSelection(). A row selected by the user goes the other way, through
// takeSelectionFromTree() to AppState::setSelection(). While rebuilding_ is set, signals the tree
// emits during such updates are not taken for the user's actions. Renaming uses one shared dialog,
// whose target waits in renaming_ until the dialog closes.
constexpr int barInset = 8;

}  // namespace

SidebarView::SidebarView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);

    search_ = new QLineEdit(this);
    search_->setClearButtonEnabled(true);

    tree_ = new SidebarTree(this);
    // setModel() gives the tree a new selection model, so it has to come before the connection to
    // selectionModel() below.
    tree_->setModel(&model_);

    // The bar pinned under the list: the "New" menu, a flexible space and the active folder.
    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(barInset, barInset, barInset, barInset);
    newButton_ = new QToolButton(bar);
    newButton_->setAutoRaise(true);
    newButton_->setPopupMode(QToolButton::InstantPopup);
    newButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newButton_->setIcon(SymbolImage::icon(QStringLiteral("plus")));
    newButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    newMenu_ = new QMenu(newButton_);
    newButton_->setMenu(newMenu_);
    // Icon and label share one box so that updateBar() can show or hide them together.
    folderBox_ = new QWidget(bar);
    auto* folderLayout = new QHBoxLayout(folderBox_);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(4);
    folderIcon_ = new QLabel(folderBox_);
    folderLabel_ = new HeadElidedLabel(folderBox_);
    // A font sized in pixels reports a point size of -1, so the size is scaled in the unit it was
    // set in: 13 points become 10, and 16 pixels become 12 by integer division, with 1 pixel as
    // the least.
    QFont caption = folderLabel_->font();
    // Caption size: ten to the body text's thirteen.
    if (caption.pointSizeF() > 0)
        caption.setPointSizeF(caption.pointSizeF() * 10.0 / 13.0);
    else
        caption.setPixelSize(std::max(1, caption.pixelSize() * 10 / 13));
    folderLabel_->setFont(caption);
    folderLabel_->setForegroundRole(QPalette::PlaceholderText);
    // Measured from the reduced font, so the icon is as tall as a line of the caption.
    const int iconSize = QFontMetrics(caption).height();
    folderIcon_->setPixmap(SymbolImage::icon(QStringLiteral("folder")).pixmap(iconSize, iconSize));
    folderLayout->addWidget(folderIcon_);
    folderLayout->addWidget(folderLabel_, 1);
    barLayout->addWidget(newButton_);
    barLayout->addStretch(1);
    barLayout->addWidget(folderBox_, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(search_);
    layout->addWidget(tree_, 1);
    layout->addWidget(bar);

    renameDialog_ = new RenameDialog(this);

    AppState* s = &state_;
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == filter_) return;
        filter_ = text;
        rebuild();
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeSelectionFromTree(); });
    // rebuild() expands rows too and sets off this same signal; the flag keeps that from writing
    // into expansion_ while rebuild() is still reading the old states from it.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (auto item = model_.item(index); item && !rebuilding_) setExpanded(itemID(*item), true);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (auto item = model_.item(index); item && !rebuilding_) setExpanded(itemID(*item), false);
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &SidebarView::openContextMenu);
    tree_->setDropHandler([this](const QModelIndex& target, const QMimeData& data) { return drop(target, data); });

    // textEdited reports typing only, not setText(), which is why requestRename() sets newName_
    // itself.
    connect(renameDialog_->nameField(), &QLineEdit::textEdited, this, [this](const QString& text) { newName_ = text; });
    connect(renameDialog_, &QDialog::accepted, this, [this, s] {
        if (renaming_) s->rename(*renaming_, newName_);
        renaming_.reset();
    });
    // Cancel, Escape and closing the window all leave the project as it is.
    connect(renameDialog_, &QDialog::rejected, this, [this] { renaming_.reset(); });

    // The bar is refreshed as well, because the change may have renamed, moved or removed the
    // active folder.
    connect(s, &AppState::projectChanged, this, [this] {
        rebuild();
        updateBar();
    });
    connect(s, &AppState::languageChanged, this, [this] {
        retranslate();
        rebuild();
        updateBar();
    });
    connect(s, &AppState::selectionDidChange, this, &SidebarView::showSelection);
    connect(s, &AppState::activeFolderIDChanged, this, &SidebarView::updateBar);

    retranslate();
    rebuild();
    updateBar();
}

SidebarView::~SidebarView() = default;

QSize SidebarView::sizeHint() const {
    return {idealColumnWidth, QWidget::sizeHint().height()};
}

// Asks the tree, not expansion_; a folder without a row, as during a search, counts as not
// expanded.
bool SidebarView::isExpanded(const Uuid& folderID) const {
    const QModelIndex index = model_.indexOf(sidebar::Folder{folderID});
    return index.isValid() && tree_->isExpanded(index);
}

// Only records the state and leaves the tree as it is; an id without an entry is ignored.
void SidebarView::setExpanded(const Uuid& folderID, bool expanded) {
    const auto found = expansion_.find(folderID);
    if (found != expansion_.end()) found->second.expanded = expanded;
}

void SidebarView::rebuild() {
    // The guard puts back the earlier value rather than false. showSelection(), called at the end,
    // sets its own guard, and the flag must still be true when that one ends.
    QScopedValueRollback guard(rebuilding_, true);
    if (filter_.isEmpty())
        model_.showTree(state_.project());
    else
        model_.showSearch(state_.project(), filter_);

    // A folder row that existed before at the same place in the tree keeps its state; any other
    // is made anew and starts expanded. The search list has no folders, so clearing the search
    // makes every folder row anew.
    std::unordered_map<Uuid, Expansion> next;
    for (const QModelIndex& index : model_.folderIndexes()) {
        const Uuid id = itemID(*model_.item(index));
        // The chain holds the ids from the top level down. A collapsed folder B moved out of A
        // changes from A, B to B alone, no longer matches, and so opens again.
        Expansion expansion{model_.folderChain(index), true};
        if (const auto old = expansion_.find(id); old != expansion_.end() && old->second.chain == expansion.chain)
            expansion.expanded = old->second.expanded;
        // The model reset has left every row collapsed, so only the open ones need a call.
        if (expansion.expanded) tree_->expand(index);
        next.emplace(id, std::move(expansion));
    }
    // Replacing the map instead of merging drops the entries of folders that are gone.
    expansion_ = std::move(next);
    // The reset also cleared the tree's selection, so it is set again from AppState.
    showSelection();
}

void SidebarView::showSelection() {
    QScopedValueRollback guard(rebuilding_, true);
    const std::optional<SidebarItem>& selection = state_.selection();
    const QModelIndex index = selection ? model_.indexOf(*selection) : QModelIndex();
    // The selected item may have no row, for instance when the search filters it out. Only the
    // highlight goes then; the selection in AppState stays.
    if (!index.isValid()) {
        tree_->selectionModel()->clearSelection();
        return;
    }
    // The tree would scroll to the new current row and so open every folder above it; a
    // selection shows where it is but leaves the user's collapsed folders alone.
    tree_->setAutoScroll(false);
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->setAutoScroll(true);
    bool reachable = true;
    // scrollTo() would open collapsed folders above the row, so it runs only if all of them are
    // open already. A top-level row has none above it and is always scrolled to.
    for (QModelIndex above = index.parent(); above.isValid() && reachable; above = above.parent())
        reachable = tree_->isExpanded(above);
    if (reachable) tree_->scrollTo(index);
}

void SidebarView::takeSelectionFromTree() {
    if (rebuilding_) return;
    const QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
    // An emptied tree selection is not passed on, so the tree never clears the selection in
    // AppState.
    if (selected.isEmpty()) return;
    if (auto item = model_.item(selected.front())) state_.setSelection(*item);
}

void SidebarView::updateBar() {
    const std::optional<Uuid>& active = state_.activeFolderID();
    // The active id may name a folder that the project no longer has. folderIndex() returns an
    // optional, so a folder at index 0 still counts as found.
    const bool shown = active && state_.project().folderIndex(*active);
    if (shown) folderLabel_->setFullText(QString::fromStdString(state_.project().folderPath(active)));
    folderBox_->setVisible(shown);
}

void SidebarView::retranslate() {
    const Lang lang = state_.language().resolved();
    auto text = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };
    search_->setPlaceholderText(text("Search"));
    newButton_->setText(text("New"));
    folderBox_->setToolTip(text("New worksheets and graphs go into this folder."));
    renameDialog_->setTexts(text("Rename"), text("Name"), text("OK"), text("Cancel"));

    AppState* s = &state_;
    // This runs again on each language change; without clear() the menu would gain a second set of
    // entries.
    newMenu_->clear();
    newMenu_->addAction(text("New Worksheet"), this, [s] { s->newWorksheet(); });
    // The active folder is read when the entry is chosen, not when the menu is filled.
    newMenu_->addAction(text("New Folder"), this, [s] { s->newFolder(s->activeFolderID()); });
    newMenu_->addSeparator();
    newMenu_->addAction(text("Import Data…"), this, [s] { s->importDialog(); });
}

void SidebarView::requestRename(const SidebarItem& item, const QString& currentName) {
    // Set before the dialog opens, so that accepting without typing passes on the current name and
    // not one left from an earlier rename.
    newName_ = currentName;
    renaming_ = item;
    renameDialog_->nameField()->setText(newName_);
    renameDialog_->nameField()->selectAll();
    settleSizeConstraints(*renameDialog_);
    // open() returns at once; the accepted and rejected handlers finish the job, which is why the
    // item is kept in renaming_.
    renameDialog_->open();
}

void SidebarView::openContextMenu(const QPoint& position) {
    if (contextMenu_) contextMenu_->close();
    auto* menu = new QMenu(this);
    // popup() does not wait for the menu to close, so the menu lives on the heap and deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const RenameRequest rename = [this](const SidebarItem& item, const QString& name) { requestRename(item, name); };
    const QModelIndex index = tree_->indexAt(position);
    const std::optional<SidebarItem> item = model_.item(index);
    if (const auto* folder = item ? std::get_if<sidebar::Folder>(&*item) : nullptr) {
        const Project& project = state_.project();
        const auto at = project.folderIndex(folder->id);
        // The row's folder is no longer in the project. The menu was never shown, so it will not
        // close and delete itself, and has to be deleted here.
        if (!at) {
            delete menu;
            return;
        }
        FolderRow{(*project.folders)[*at]}.fillMenu(*menu, state_, rename);
    } else if (item) {
        ItemRow{*item}.fillMenu(*menu, state_, rename);
    } else {
        // The list's own menu, outside the rows.
        const Lang lang = state_.language().resolved();
        AppState* s = &state_;
        // No parent folder is passed, so the folder is made at the top level, whereas the New menu
        // of the bar uses the active folder.
        menu->addAction(L10n::text(QStringLiteral("New Folder"), lang), menu, [s] { s->newFolder(std::nullopt); });
        menu->addAction(L10n::text(QStringLiteral("New Worksheet"), lang), menu, [s] { s->newWorksheet(); });
    }
    contextMenu_ = menu;
    // The position is in viewport coordinates, the same that indexAt() takes above, so it is the
    // viewport that maps it to the screen.
    menu->popup(tree_->viewport()->mapToGlobal(position));
}

// The result goes back to SidebarTree::dropEvent(), which ignores the event on false.
bool SidebarView::drop(const QModelIndex& target, const QMimeData& data) {
    const std::optional<SidebarItem> item = model_.item(target);
    const auto* folder = item ? std::get_if<sidebar::Folder>(&*item) : nullptr;
    if (!folder) {
        // Onto the empty list or an item row: to the top level.
        return NavigatorDrop::moveInto(state_, std::nullopt, data);
    }
    const Uuid folderID = folder->id;
    const auto at = state_.project().folderIndex(folderID);
    // A row whose folder is no longer in the project is treated like the empty area.
    if (!at) return NavigatorDrop::moveInto(state_, std::nullopt, data);
    if (!FolderRow{(*state_.project().folders)[*at]}.drop(state_, data)) return false;
    // The moves have rebuilt the rows; the target row opens.
    setExpanded(folderID, true);
    // `target` dates from before the drop and its node number may now belong to another row, so
    // the folder is looked up again by id.
    const QModelIndex row = model_.indexOf(sidebar::Folder{folderID});
    if (row.isValid()) tree_->expand(row);
    return true;
}

}  // namespace lumetrax
