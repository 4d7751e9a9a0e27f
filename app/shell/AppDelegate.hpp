// AppDelegate: the application's answers to the desktop: whether it may quit, and what to do with
// files opened from the file manager. It learns the application state only when the main window's
// content is first shown; before that, quitting asks nothing and files are ignored.
#pragma once

#include <vector>

#include <QObject>
#include <QUrl>

namespace lumetrax {

class AppState;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The program ends when its last window closes.
    static constexpr bool terminatesAfterLastWindowClosed = true;

    AppState* state() const { return state_; }
    void setState(AppState* state) { state_ = state; }

    // The termination rule: yes before the main window has appeared and with nothing unsaved;
    // a running long task is stopped first when the user agrees (else the program keeps running);
    // otherwise the unsaved-changes question decides (Save goes on only when the save succeeded,
    // Cancel keeps the program running).
    bool applicationShouldTerminate();
    // Files from the file manager: ignored before the main window has appeared; afterwards
    // imported as the user's own action (a project file among them is opened instead).
    void openURLs(const std::vector<QUrl>& urls);

private:
    AppState* state_ = nullptr;
};

}  // namespace lumetrax
