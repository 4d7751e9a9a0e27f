// RenameDialog: the navigator's one rename alert: the title "Rename", a name field with the
// placeholder "Name" and the buttons OK and Cancel. OK is never disabled; what an empty or
// blank name means is AppState::rename's business.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace lumetrax {

class RenameDialog final : public QDialog {
    Q_OBJECT

public:
    explicit RenameDialog(QWidget* parent = nullptr);

    // Titles and placeholder in the given texts (already looked up for the interface language).
    void setTexts(const QString& title, const QString& placeholder, const QString& ok, const QString& cancel);
    QLineEdit* nameField() const { return field_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    QLineEdit* field_;
    QDialogButtonBox* buttons_;
};

}  // namespace lumetrax
