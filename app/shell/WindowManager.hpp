// WindowManager: the application's three single-instance windows, known by identifier: "main"
// (the main window, 1280 x 800, at least 900 x 560), "script" (820 x 680) and "help"
// (1000 x 780). Opening an identifier whose window is open brings it to the front; a closed window
// opens anew. The titles of the script and help windows follow the interface language at once.
// Closing the last open window goes through the delegate's termination rule; when that says no,
// the window stays open.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/ShellServices.hpp"

class QWidget;

namespace lumetrax {

class AppDelegate;
class AppState;
class MainWindow;

class WindowManager : public QObject {
    Q_OBJECT
public:
    WindowManager(AppState& state, AppDelegate& delegate, ShellServices services, QObject* parent = nullptr);
    ~WindowManager() override;

    // Opens the window or brings it to the front; returns it (none for an unknown identifier).
    QWidget* open(const QString& identifier);
    // The window while it is open.
    QWidget* window(const QString& identifier) const;
    MainWindow* mainWindow() const;

    // The Quit command: asks the termination rule and, when it agrees, closes every window and
    // leaves the event loop. Returns whether the program quits.
    bool quit();

    // Whether a window may close: always while another window stays open, else the termination
    // rule decides.
    bool mayClose(const QWidget* closing);

private:
    QWidget* make(const QString& identifier);
    void retitle();

    AppState& state_;
    AppDelegate& delegate_;
    ShellServices services_;
    QHash<QString, QPointer<QWidget>> windows_;
    bool quitting_ = false;
};

}  // namespace lumetrax
