// The rename alert's widgets.
#include "app/shell/RenameDialog.hpp"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetrax {

// Stacks a name field over OK and Cancel, which end the dialog as accepted or rejected. It starts
// without texts; setTexts supplies them and can be called again, since it only overwrites.
RenameDialog::RenameDialog(QWidget* parent) : QDialog(parent) {
    setModal(true);
    field_ = new QLineEdit(this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void RenameDialog::setTexts(const QString& title, const QString& placeholder, const QString& ok,
                            const QString& cancel) {
    setWindowTitle(title);
    field_->setPlaceholderText(placeholder);
    // Both lookups rely on the constructor having created the box with exactly these standard
    // buttons.
    buttons_->button(QDialogButtonBox::Ok)->setText(ok);
    buttons_->button(QDialogButtonBox::Cancel)->setText(cancel);
}

}  // namespace lumetrax
