// DialogFrame: the window of every statistics, fit and data dialog. It is the analysis sheets'
// frame (fixed size, 20 pt margin, bold title, closing row where Escape cancels and Return
// triggers only an enabled confirming button) with this family's 12 pt spacing, plus the parts
// these dialogs share: the grouped form placed in the column, and the red validation row that
// ends such a form. A dialog is made afresh for each request; the presenter shows it window-modal.
#pragma once

#include "app/dialogs/analysis/SheetFrame.hpp"

namespace lumetrax {

class DialogFrame : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int itemSpacing = 12;

    // A dialog of exactly `size` points titled with the looked-up `titleKey`.
    DialogFrame(AppState& state, QSize size, const QString& titleKey, QWidget* parent);

    // Lets the dialog be resized from `minimum` upwards and shows it at `preferred`.
    void makeResizable(QSize minimum, QSize preferred);

    // A grouped form added to the column (with `stretch`); its rows go into `form`.
    QFrame* addForm(QFormLayout*& form, int stretch = 0);

    // Ends `form` with the validation row: a red caption, hidden while it has no text. Call once,
    // after the form's other rows.
    QLabel* addValidationRow(QFormLayout* form);
    // Shows the message in the validation row, or hides the row for an empty text.
    void setValidationMessage(const QString& message);
    QLabel* validationLabel() const { return validation_; }

private:
    QFormLayout* validationForm_ = nullptr;
    QLabel* validation_ = nullptr;
};

}  // namespace lumetrax
