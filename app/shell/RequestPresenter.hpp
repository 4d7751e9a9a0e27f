// RequestPresenter: turns the request properties of AppState into window-modal dialogs of the
// main window. While a property is set (an optional holding a value, a flag that is true) its
// dialog shows, made anew from the registry each time it opens; however the dialog closes, the
// property goes back to none or false, so the same command opens it again. A new request value
// (another id) replaces an open dialog of the same kind. One dialog shows at a time; requests
// waiting behind it open in the registry's order once it has closed.
#pragma once

#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/SheetRegistry.hpp"

#include <QDialog>
class QWidget;

namespace lumetrax {

class AppState;

class RequestPresenter : public QObject {
    Q_OBJECT
public:
    // Dialogs become children of `window`. Requests already pending show at once.
    RequestPresenter(AppState& state, SheetRegistry registry, QWidget* window);
    ~RequestPresenter() override;

    // The dialog showing now, and its kind; none between dialogs.
    QDialog* currentDialog() const { return dialog_; }
    std::optional<SheetKind> currentKind() const { return kind_; }

    // What identifies the request a kind holds now: none while it is not set.
    static std::optional<QString> requestIdentity(const AppState& state, SheetKind kind);
    // Sets the kind's property back to none or false.
    static void resetRequest(AppState& state, SheetKind kind);

private:
    void sync();
    void present(SheetKind kind);
    void dismissSilently();
    void finished(QDialog* dialog);

    AppState& state_;
    SheetRegistry registry_;
    QWidget* window_;
    QPointer<QDialog> dialog_;
    std::optional<SheetKind> kind_;
    QString identity_;
    bool syncing_ = false;
};

}  // namespace lumetrax
