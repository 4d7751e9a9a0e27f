// The message alert.
#include "app/shell/MessageAlert.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Keeps one message box in step with the state's message: sync opens, retexts or dismisses it, and
// runs once at construction for a message already set. The box's finished handler clears the
// message in turn.
MessageAlert::MessageAlert(AppState& state, QWidget* window) : QObject(window), state_(state), window_(window) {
    connect(&state_, &AppState::messageChanged, this, &MessageAlert::sync);
    sync();
}

MessageAlert::~MessageAlert() {
    // The window is going: the message stays for the next window to show.
    if (box_) {
        box_->disconnect(this);
        delete box_;
    }
}

void MessageAlert::sync() {
    const auto& message = state_.message();
    if (!message) {
        if (box_) {
            QMessageBox* box = box_;
            // Disconnected before hiding, so this dismissal cannot come back through the finished
            // handler.
            box->disconnect(this);
            box->hide();
            box->deleteLater();
            box_ = nullptr;
        }
        return;
    }
    if (box_) {
        box_->setText(*message);
        return;
    }
    const Lang lang = state_.language().resolved();
    auto* box = new QMessageBox(window_);
    box->setObjectName("messageAlert");
    box->setWindowTitle(L10n::text("Lumetrax", lang));
    box->setText(*message);
    // Markup in a message appears literally.
    box->setTextFormat(Qt::PlainText);
    QPushButton* ok = box->addButton(L10n::text("OK", lang), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box] {
        // A box that has already been replaced or dropped must not clear the current message.
        if (box != box_) return;
        box->disconnect(this);
        // Emptied before the message is cleared, so the sync this triggers finds no box to
        // dismiss.
        box_ = nullptr;
        state_.setMessage(std::nullopt);
    });
    box_ = box;
    box->open();
}

}  // namespace lumetrax
