// MessageAlert: the main window's alert for AppState.message. It shows while a message is set,
// titled "Lumetrax", with one "OK" button; a message set while it shows replaces its text. However
// the alert closes, the message is cleared.
#pragma once

#include <QObject>
#include <QPointer>

#include <QMessageBox>
class QWidget;

namespace lumetrax {

class AppState;

class MessageAlert : public QObject {
    Q_OBJECT
public:
    MessageAlert(AppState& state, QWidget* window);
    ~MessageAlert() override;

    // The alert while it shows.
    QMessageBox* box() const { return box_; }

private:
    void sync();

    AppState& state_;
    QWidget* window_;
    QPointer<QMessageBox> box_;
};

}  // namespace lumetrax
