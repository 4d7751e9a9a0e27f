// The application's windows.
#include "app/shell/WindowManager.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "app/localization/L10n.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/WindowConstraints.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// A top-level window around another part's root view, closing only when allowed.
class ShellWindow : public QWidget {
public:
    // Without a guard the window closes freely.
    void setGuard(std::function<bool()> guard) { guard_ = std::move(guard); }

protected:
    // An ignored event leaves the window open, and WA_DeleteOnClose then does not delete it.
    void closeEvent(QCloseEvent* event) override {
        if (guard_ && !guard_()) {
            event->ignore();
            return;
        }
        QWidget::closeEvent(event);
    }

private:
    std::function<bool()> guard_;
};

// The identifier is both the key for open() and the window's object name.
struct WindowDesign {
    const char* identifier;
    const char* titleKey;  // none: the main window, titled by its content
    int width;
    int height;
};

// make() gives a titled window other than "script" the help factory, so a further titled entry
// needs its own choice there.
constexpr WindowDesign designs[] = {
    {"main", nullptr, MainWindow::defaultWidth, MainWindow::defaultHeight},
    {"script", "Script Window", 820, 680},
    {"help", "Lumetrax User Manual", 1000, 780},
};

const WindowDesign* designOf(const QString& identifier) {
    for (const WindowDesign& design : designs)
        if (identifier == QLatin1String(design.identifier)) return &design;
    return nullptr;
}

}  // namespace

WindowManager::WindowManager(AppState& state, AppDelegate& delegate, ShellServices services, QObject* parent)
    : QObject(parent), state_(state), delegate_(delegate), services_(std::move(services)) {
    connect(&state_, &AppState::languageChanged, this, &WindowManager::retitle);
}

// The windows are made here without a parent, so no other object deletes them. A window already
// deleted on closing has left a null pointer, and deleting null does nothing.
WindowManager::~WindowManager() {
    for (const QPointer<QWidget>& window : std::as_const(windows_)) delete window.data();
}

QWidget* WindowManager::open(const QString& identifier) {
    if (QWidget* existing = window(identifier)) {
        // show() alone would leave a minimised window minimised.
        if (existing->isMinimized()) existing->showNormal();
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    QWidget* made = make(identifier);
    if (!made) return nullptr;
    // Entered before show(), so that code run by the showing already finds the window through
    // window(). The insert also replaces the null entry left by an earlier, closed window.
    windows_.insert(identifier, made);
    settleSizeConstraints(*made);
    made->show();
    made->raise();
    made->activateWindow();
    return made;
}

// Entries stay in the hash after their windows are gone, so a null pointer counts as "not open"
// just like a missing key.
QWidget* WindowManager::window(const QString& identifier) const {
    const auto found = windows_.constFind(identifier);
    if (found == windows_.constEnd() || !*found) return nullptr;
    return found->data();
}

// The cast holds because make() creates a MainWindow for "main"; null passes through it unchanged.
MainWindow* WindowManager::mainWindow() const { return static_cast<MainWindow*>(window("main")); }

// Builds and sizes a window but neither records nor shows it; open() does both.
QWidget* WindowManager::make(const QString& identifier) {
    const WindowDesign* design = designOf(identifier);
    if (!design) return nullptr;
    QWidget* made = nullptr;
    if (!design->titleKey) {
        // The menu's Quit asks once, before any window closes: closing the windows one by one
        // would close this one first and ask only at the last, leaving a window without a menu.
        auto* main = new MainWindow(
            state_, services_, [this](const QString& id) { open(id); }, [this] { quit(); });
        main->setCloseGuard([this, main] { return mayClose(main); });
        // Each time the content shows: the delegate takes the state, and the standard menus take
        // the interface language.
        connect(main->content(), &ContentView::appeared, this, [this] {
            delegate_.setState(&state_);
            if (services_.localizeStandardMenus) services_.localizeStandardMenus(state_.language().resolved());
        });
        made = main;
    } else {
        auto* shell = new ShellWindow;
        // The guard may capture the bare pointer because it is a member of that same window and
        // goes with it.
        shell->setGuard([this, shell] { return mayClose(shell); });
        const ShellServices::ViewFactory& factory =
            identifier == QLatin1String("script") ? services_.makeScriptWindow : services_.makeHelpWindow;
        QWidget* root = factory ? factory(state_, shell) : nullptr;
        // An unset factory, or one that returns null, still yields a window, with an empty widget
        // inside.
        if (!root) root = new QWidget(shell);
        auto* layout = new QVBoxLayout(shell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        shell->setWindowTitle(L10n::text(design->titleKey, state_.language().resolved()));
        made = shell;
    }
    made->setObjectName(identifier);
    // An accepted close deletes the window, which clears its QPointer in the hash and makes the
    // next open() build a new one.
    made->setAttribute(Qt::WA_DeleteOnClose);
    made->resize(design->width, design->height);
    return made;
}

// The main window has no title key and is skipped, as are windows that are not open; those get
// their title in make().
void WindowManager::retitle() {
    const Lang lang = state_.language().resolved();
    for (const WindowDesign& design : designs) {
        if (!design.titleKey) continue;
        if (QWidget* w = window(design.identifier)) w->setWindowTitle(L10n::text(design.titleKey, lang));
    }
}

// With "main" and "script" visible, closing "main" is allowed at once because "script" remains;
// closing "script" afterwards asks the delegate. Hidden windows do not count as remaining.
bool WindowManager::mayClose(const QWidget* closing) {
    if (quitting_) return true;
    for (const QPointer<QWidget>& window : std::as_const(windows_))
        if (window && window != closing && window->isVisible()) return true;
    return delegate_.applicationShouldTerminate();
}

bool WindowManager::quit() {
    if (!delegate_.applicationShouldTerminate()) return false;
    // Must be set before the loop: each close() runs the window's guard, and without the flag the
    // last one would ask the termination rule a second time.
    quitting_ = true;
    // values() returns a copy, so the loop does not depend on the hash staying unchanged while
    // close handlers run.
    for (const QPointer<QWidget>& window : windows_.values())
        if (window) window->close();
    QCoreApplication::quit();
    return true;
}

}  // namespace lumetrax
