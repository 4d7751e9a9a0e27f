// LumetraxApp: the application object: the one AppState of the process, the delegate and the
// windows. launch() opens the main window and then hands the files named on the command line (as
// the file manager passes them) to the delegate.
#pragma once

#include <memory>
#include <vector>

#include <QStringList>
#include <QUrl>

#include "app/shell/ShellServices.hpp"

namespace lumetrax {

class AppDelegate;
class AppState;
class WindowManager;

class LumetraxApp {
public:
    explicit LumetraxApp(ShellServices services = ShellServices::standard());
    ~LumetraxApp();

    AppState& state() const { return *state_; }
    AppDelegate& delegate() const { return *delegate_; }
    WindowManager& windows() const { return *windows_; }

    // Opens the main window; the files follow on the next turn of the event loop.
    void launch(const QStringList& fileArguments);

    // Command-line arguments as file URLs: "file:" URLs as given, anything else as a path
    // relative to the working folder. Empty arguments are skipped.
    static std::vector<QUrl> fileURLs(const QStringList& arguments);

private:
    std::unique_ptr<AppState> state_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<WindowManager> windows_;
};

}  // namespace lumetrax
