// The standard menus and items, with what they do on Linux.
#include "app/menus/StandardItems.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "app/menus/KeyMap.hpp"
#include "app/menus/MenuFramework.hpp"
#include "app/menus/MenuTitle.hpp"

namespace lumetrax::StandardItems {

namespace {

// The English title serves three purposes: the text first shown, the stored key, and, with the
// English menu title, the look-up of the shortcuts. The selector is set after addAction, so
// whoever is told of the new item at that moment does not find a selector on it yet.
QAction* addItem(QMenu* menu, const char* menuTitle, const char* title, const char* selector) {
    auto* action = menu->addAction(QString::fromUtf8(title));
    action->setProperty(MenuTitle::keyProperty, QString::fromUtf8(title));
    MenuFramework::setSelector(action, selector);
    const QList<QKeySequence> keys = KeyMap::shortcuts(QString::fromLatin1(menuTitle), QString::fromUtf8(title));
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        // The shortcut works from whichever window of the application is active, not just the one
        // that holds the menu bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    return action;
}

bool isReadOnly(const QWidget* widget) {
    // Reads Qt's property by name, so one test covers line edits and text edits. A widget without
    // such a property gives an invalid variant, hence false, and counts as editable.
    return widget->property("readOnly").toBool();
}

// Hands an editing command to the focused widget: its slot of that name when it has one,
// otherwise the standard key of the command, as if typed, so that views that handle the key
// themselves (tables, lists) act as they would on the key. The key is the item's own shortcut:
// the item is switched off while it is sent, or the key would trigger the item again on its way
// to the widget, endlessly.
void sendToFocus(QAction* item, const char* slot, QKeySequence::StandardKey key, bool edits) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (edits && isReadOnly(focus))) return;
    // indexOfMethod wants the full signature, "cut" becoming "cut()", while invokeMethod below
    // takes the bare name. A widget without the slot gives -1 and is sent the key instead.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    // A platform may bind no key to a command; then there is nothing to send.
    if (bindings.isEmpty() || bindings.front().isEmpty()) return;
    // The first chord of the first binding stands for the command; further bindings are
    // alternatives for the same thing.
    const QKeyCombination combination = bindings.front()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    // Handling the key can destroy the menu item, so it is switched back on through a guarded
    // pointer.
    const QPointer<QAction> held(item);
    // The earlier state is put back instead of plain true, so an item that was disabled stays so.
    const bool enabled = item->isEnabled();
    item->setEnabled(false);
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
    if (held) held->setEnabled(enabled);
}

void deleteSelection() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || isReadOnly(focus)) return;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // With no selection, del() removes the character to the right of the cursor, whereas the
        // two text editors below change nothing in that case.
        line->del();
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        // textCursor() returns a copy, but the copy edits the widget's own document, so it need
        // not be set back.
        text->textCursor().removeSelectedText();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        plain->textCursor().removeSelectedText();
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        QApplication::sendEvent(focus, &release);
    }
}

// Keeps the full-screen item's English title in step with the main window, as a platform menu
// does; the localiser then titles it in the interface language.
class FullScreenTitle : public QObject {
public:
    // The item is the parent, so this object is destroyed with it and the plain item_ pointer
    // stays valid. The window may go first, hence the guarded window_. Calling update() here gives
    // the right title even if the window is already full screen.
    FullScreenTitle(QAction* item, QMainWindow* window) : QObject(item), item_(item), window_(window) {
        window->installEventFilter(this);
        update();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // This event also reports minimizing and maximizing; update() sorts those out by comparing
        // the full-screen state.
        if (watched == window_ && event->type() == QEvent::WindowStateChange) update();
        return false;
    }

private:
    void update() {
        if (!window_) return;
        const bool full = window_->isFullScreen();
        // Empty until the first update, which therefore sets a title in either state. Later, a
        // change that leaves full screen as it was must stop here, or setText would put the
        // English title over the translated one.
        if (shownFull_ && *shownFull_ == full) return;
        shownFull_ = full;
        item_->setText(full ? QStringLiteral("Exit Full Screen") : QStringLiteral("Enter Full Screen"));
    }
    QAction* item_;
    QPointer<QWidget> window_;
    std::optional<bool> shownFull_;
};

}  // namespace

QMenu* addMenu(QMenuBar* bar, const char* title) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(title));
    menu->menuAction()->setProperty(MenuTitle::keyProperty, QString::fromLatin1(title));
    return menu;
}

void addQuit(QMenu* file, std::function<void()> quit) {
    QAction* item = addItem(file, "File", "Quit Lumetrax", "terminate:");
    item->setMenuRole(QAction::QuitRole);
    QObject::connect(item, &QAction::triggered, [quit = std::move(quit)] {
        // Calling an empty std::function would throw, so a missing handler makes the item do
        // nothing.
        if (quit) quit();
    });
}

void addClipboardItems(QMenu* edit) {
    const auto handOn = [edit](const char* title, const char* selector, const char* slot, QKeySequence::StandardKey key,
                               bool edits) {
        QAction* item = addItem(edit, "Edit", title, selector);
        // The item is the sender, so the connection ends with it and the lambda can hold it by
        // plain pointer.
        QObject::connect(item, &QAction::triggered, [item, slot, key, edits] { sendToFocus(item, slot, key, edits); });
    };
    // The last argument marks commands that change content: Cut and Paste are dropped on a
    // read-only widget, while Copy and Select All still reach it.
    handOn("Cut", "cut:", "cut", QKeySequence::Cut, true);
    handOn("Copy", "copy:", "copy", QKeySequence::Copy, false);
    handOn("Paste", "paste:", "paste", QKeySequence::Paste, true);
    QObject::connect(addItem(edit, "Edit", "Delete", "delete:"), &QAction::triggered, [] { deleteSelection(); });
    handOn("Select All", "selectAll:", "selectAll", QKeySequence::SelectAll, false);
}

void addWindowItems(QMenu* window, QMainWindow* mainWindow) {
    QPointer<QWidget> main(mainWindow);
    // The target is looked up at each use, so a dialog in front is the one acted on. The result is
    // null when no window is active and the main window is gone, which is why each handler tests
    // it.
    const auto target = [main]() -> QWidget* {
        if (QWidget* active = QApplication::activeWindow()) return active;
        return main.data();
    };
    QObject::connect(addItem(window, "Window", "Minimize", "performMiniaturize:"), &QAction::triggered, [target] {
        if (QWidget* w = target()) w->showMinimized();
    });
    QObject::connect(addItem(window, "Window", "Zoom", "performZoom:"), &QAction::triggered, [target] {
        if (QWidget* w = target()) w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    window->addSeparator();
    QAction* fullScreen = addItem(window, "Window", "Enter Full Screen", "toggleFullScreen:");
    QObject::connect(fullScreen, &QAction::triggered, [target] {
        // The exclusive or flips the full-screen bit alone: a maximized window becomes maximized
        // plus full screen, and a second use leaves it maximized again.
        if (QWidget* w = target()) w->setWindowState(w->windowState() ^ Qt::WindowFullScreen);
    });
    if (mainWindow) new FullScreenTitle(fullScreen, mainWindow);
}

}  // namespace lumetrax::StandardItems
