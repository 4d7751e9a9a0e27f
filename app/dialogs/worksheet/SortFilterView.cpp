// The sort and filter sheet's widgets.
#include "app/dialogs/worksheet/SortFilterView.hpp"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Builds the sort and filter sheet and wires its widgets to the model. User input goes into the
// model first, then refresh() rebuilds the column list and sets the button states and the error
// line from it; project changes lead to the same refresh. The sort buttons call the model and
// leave the sheet open, while extract, mask and unmask pass their result to finishIf(), which
// closes the sheet or refreshes it to show the error.
QPushButton* rowButton(const QString& label, const char* name, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, so Enter could click one of them; switched off,
    // Enter in the condition field can't set off a sort or a mask.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

SortFilterView::SortFilterView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Sort and Filter"), parent), model_(state) {
    setObjectName(QStringLiteral("sortFilterSheet"));
    // Comes before the widgets, because the worksheet picker takes its start value from the model.
    model_.preselect();

    QFormLayout* form = nullptr;
    QFrame* panel = addForm(form);
    worksheetPicker_ = new WorksheetPicker(state, panel);
    worksheetPicker_->setWorksheetID(model_.worksheetID());
    form->addRow(text(QStringLiteral("Worksheet")), worksheetPicker_);

    form->addRow(headline(text(QStringLiteral("Sort the whole worksheet")), panel));
    columnPicker_ = new QComboBox(panel);
    columnPicker_->setObjectName(QStringLiteral("columnPicker"));
    form->addRow(text(QStringLiteral("By column")), columnPicker_);
    auto* sortRow = new QHBoxLayout;
    QPushButton* ascending = rowButton(text(QStringLiteral("Ascending")), "ascending", panel);
    QPushButton* descending = rowButton(text(QStringLiteral("Descending")), "descending", panel);
    sortRow->addWidget(ascending);
    sortRow->addWidget(descending);
    sortRow->addStretch(1);
    form->addRow(sortRow);

    form->addRow(headline(text(QStringLiteral("Rows by condition")), panel));
    condition_ = new QLineEdit(panel);
    condition_->setObjectName(QStringLiteral("condition"));
    // A fixed-width font, since the condition is a formula.
    condition_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    condition_->setPlaceholderText(QString::fromUtf8(conditionPrompt));
    form->addRow(text(QStringLiteral("Condition")), condition_);
    auto* conditionRow = new QHBoxLayout;
    extract_ = rowButton(text(QStringLiteral("Extract to New Worksheet")), "extract", panel);
    mask_ = rowButton(text(QStringLiteral("Mask in Column")), "mask", panel);
    unmask_ = rowButton(text(QStringLiteral("Unmask in Column")), "unmask", panel);
    conditionRow->addWidget(extract_);
    conditionRow->addWidget(mask_);
    conditionRow->addWidget(unmask_);
    conditionRow->addStretch(1);
    form->addRow(conditionRow);
    QLabel* hint = caption(
        text(QStringLiteral("Use col(A) or col(\"Long Name\"), comparisons < > <= >= == != and && (and) || (or); "
                            "i is the row number. Masking applies to the column chosen above.")),
        panel);
    hint->setObjectName(QStringLiteral("hint"));
    form->addRow(hint);
    addValidationRow(form);
    content()->addStretch(1);

    QPushButton* done = setConfirmButton(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    connect(worksheetPicker_, &WorksheetPicker::worksheetPicked, this, [this] {
        model_.setWorksheetID(worksheetPicker_->worksheetID());
        refresh();
    });
    connect(columnPicker_, &QComboBox::activated, this, [this](int index) {
        // The item data is the column's id as text, written in refresh(); parsing it gives back
        // the id the model stores.
        model_.setColumn(Uuid::parse(columnPicker_->itemData(index).toString().toStdString()));
        refresh();
    });
    // textEdited reports only the user's typing. refresh() never writes to this field, so the
    // cursor and the text stay undisturbed while each keystroke updates the buttons.
    connect(condition_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_.setCondition(typed);
        refresh();
    });
    connect(ascending, &QPushButton::clicked, this, [this] { model_.sort(true); });
    connect(descending, &QPushButton::clicked, this, [this] { model_.sort(false); });
    connect(extract_, &QPushButton::clicked, this, [this] { finishIf(model_.extract()); });
    // The flag is the model's unmask argument: false masks the matching rows, true unmasks them.
    connect(mask_, &QPushButton::clicked, this, [this] { finishIf(model_.mask(false)); });
    connect(unmask_, &QPushButton::clicked, this, [this] { finishIf(model_.mask(true)); });

    // The column list follows the document: a sort, a renamed or deleted column.
    connect(&state, &AppState::projectChanged, this, &SortFilterView::refresh);
    refresh();
}

// Takes the model's answer: true closes the sheet, false keeps it open and refreshes so that the
// stored error appears.
void SortFilterView::finishIf(bool close) {
    if (close)
        accept();
    else
        refresh();
}

void SortFilterView::refresh() {
    {
        // Clearing and refilling changes the current index several times; the blocker keeps those
        // steps from being signalled as changes.
        const QSignalBlocker quiet(columnPicker_);
        columnPicker_->clear();
        for (const auto& entry : model_.columnEntries())
            columnPicker_->addItem(pickerText(entry.label), QString::fromStdString(entry.id.string()));
        const auto& column = model_.column();
        // The id is looked up anew in the fresh list. If the model still holds a column of the
        // worksheet chosen before, findData gives -1 and the box shows no column, though the model
        // keeps the id.
        columnPicker_->setCurrentIndex(column ? columnPicker_->findData(QString::fromStdString(column->string())) : -1);
    }
    // Extracting needs only a condition; masking and unmasking also need a column of the chosen
    // worksheet.
    extract_->setEnabled(model_.hasCondition());
    mask_->setEnabled(model_.canMask());
    unmask_->setEnabled(model_.canMask());
    // Without an error the message is empty, which replaces the text of an earlier failure.
    setValidationMessage(model_.error().value_or(QString()));
}

}  // namespace lumetrax
