// The main window's frame: title, geometry, tool bar and content.
#include "app/shell/MainWindow.hpp"

#include <QCloseEvent>

#include "app/shell/ContentView.hpp"
#include "app/shell/MainToolBar.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds the frame around a ContentView, which also supplies the tool bar, so it has to exist
// before addToolBar. The title is recomputed from the state whenever the file, the dirty flag or
// the language changes, and once at construction. Closing is put to an optional guard.
MainWindow::MainWindow(AppState& state, ShellServices services, OpenWindow openWindow, Quit quit, QWidget* parent)
    : QMainWindow(parent), state_(state) {
    setObjectName("main");
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    // Has to come before the next statement, which moves services and openWindow away.
    if (services.installMenuBar) services.installMenuBar(state_, *this, openWindow, std::move(quit));
    content_ = new ContentView(state_, std::move(services), std::move(openWindow), this);
    setCentralWidget(content_);
    addToolBar(Qt::TopToolBarArea, content_->toolBar());
    setUnifiedTitleAndToolBarOnMac(true);
    connect(&state_, &AppState::fileURLChanged, this, &MainWindow::updateTitle);
    connect(&state_, &AppState::isDirtyChanged, this, &MainWindow::updateTitle);
    connect(&state_, &AppState::languageChanged, this, &MainWindow::updateTitle);
    updateTitle();
}

void MainWindow::updateTitle() { setWindowTitle(state_.windowTitle()); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // Without a guard the window closes; a guard that answers false keeps it open.
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace lumetrax
