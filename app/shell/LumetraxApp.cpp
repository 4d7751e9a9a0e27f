// The application object.
#include "app/shell/LumetraxApp.hpp"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/shell/AppDelegate.hpp"
#include "app/shell/WindowManager.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Creates the state and the delegate before the window manager, which is built with references to
// both, and takes the windows down first. launch opens the main window at once and leaves any
// files to a queued call.
LumetraxApp::LumetraxApp(ShellServices services)
    : state_(std::make_unique<AppState>()),
      delegate_(std::make_unique<AppDelegate>()),
      windows_(std::make_unique<WindowManager>(*state_, *delegate_, std::move(services))) {}

LumetraxApp::~LumetraxApp() {
    // Windows first: their views hold the state.
    windows_.reset();
}

void LumetraxApp::launch(const QStringList& fileArguments) {
    QApplication::setQuitOnLastWindowClosed(AppDelegate::terminatesAfterLastWindowClosed);
    windows_->open("main");
    const std::vector<QUrl> files = fileURLs(fileArguments);
    if (files.empty()) return;
    // The delegate is also the timer's context, so the call is dropped if the delegate is
    // destroyed first. The files are copied because the local list is gone by then.
    QTimer::singleShot(0, delegate_.get(), [delegate = delegate_.get(), files] { delegate->openURLs(files); });
}

std::vector<QUrl> LumetraxApp::fileURLs(const QStringList& arguments) {
    std::vector<QUrl> urls;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        const QUrl url(argument);
        if (url.isLocalFile()) {
            urls.push_back(url);
        } else {
            // A plain path such as "data/a.csv" has no scheme and ends up here; absoluteFilePath
            // leaves an absolute path as it is.
            urls.push_back(QUrl::fromLocalFile(QDir::current().absoluteFilePath(argument)));
        }
    }
    return urls;
}

}  // namespace lumetrax
