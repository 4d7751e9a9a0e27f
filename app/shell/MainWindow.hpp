// MainWindow: the application's main window ("main"): its frame, the tool bar and the content,
// and a title that follows the document (its file name or "Untitled", " — Edited" while there are
// unsaved changes). Whether it may close is asked of the window manager, which applies the
// termination rule when it is the last window.
#pragma once

#include <functional>

#include <QMainWindow>

#include "app/shell/ShellServices.hpp"

namespace lumetrax {

class AppState;
class ContentView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using OpenWindow = ShellServices::OpenWindow;
    using Quit = ShellServices::Quit;
    // Answers whether the window may close now.
    using CloseGuard = std::function<bool()>;

    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 800;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 560;

    MainWindow(AppState& state, ShellServices services, OpenWindow openWindow, Quit quit = {}, QWidget* parent = nullptr);

    ContentView* content() const { return content_; }
    void setCloseGuard(CloseGuard guard) { closeGuard_ = std::move(guard); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateTitle();

    AppState& state_;
    ContentView* content_;
    CloseGuard closeGuard_;
};

}  // namespace lumetrax
