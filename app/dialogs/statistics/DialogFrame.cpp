// The dialog frame of the statistics, fit and data dialogs.
#include "app/dialogs/statistics/DialogFrame.hpp"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace lumetrax {

// Takes the sheet frame and gives its outer and content layouts one shared spacing, then adds a
// resizable size, grouped forms and a message row on request. addValidationRow() has to run before
// setValidationMessage() can show anything, because it stores the label and the form whose row is
// toggled.
DialogFrame::DialogFrame(AppState& state, QSize size, const QString& titleKey, QWidget* parent)
    : SheetFrame(state, size, titleKey, parent) {
    layout()->setSpacing(itemSpacing);
    content()->setSpacing(itemSpacing);
}

void DialogFrame::makeResizable(QSize minimum, QSize preferred) {
    setMinimumSize(minimum);
    // Lifts the upper limit of the fixed-size frame; otherwise resize() would be held to the old
    // size.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(preferred);
}

QFrame* DialogFrame::addForm(QFormLayout*& form, int stretch) {
    QFrame* panel = groupedForm(form, this);
    content()->addWidget(panel, stretch);
    return panel;
}

QLabel* DialogFrame::addValidationRow(QFormLayout* form) {
    validation_ = new QLabel(this);
    validation_->setObjectName(QStringLiteral("validation"));
    validation_->setWordWrap(true);
    validation_->setTextInteractionFlags(Qt::NoTextInteraction);
    useCaptionFont(validation_);
    // The callout red, readable on light and dark window backgrounds alike.
    QPalette palette = validation_->palette();
    palette.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x1e));
    validation_->setPalette(palette);
    form->addRow(validation_);
    validationForm_ = form;
    form->setRowVisible(validation_, false);
    return validation_;
}

void DialogFrame::setValidationMessage(const QString& message) {
    // A dialog that never added the row drops its messages here.
    if (!validation_) return;
    validation_->setText(message);
    validationForm_->setRowVisible(validation_, !message.isEmpty());
}

}  // namespace lumetrax
