// The set column values sheet's widgets.
#include "app/dialogs/analysis/SetColumnValuesView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/analysis/SheetPickers.hpp"
#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/state/AppState.hpp"
#include "app/state/ScopedFlag.hpp"
#include "core/model/FormulaPreset.hpp"

namespace lumetrax {

namespace {

using SheetPickers::idOf;
using SheetPickers::idValue;

// The callout text style relative to the body font (12 pt against 13 pt).
constexpr double calloutScale = 12.0 / 13.0;

// A label and its field side by side, for the rows that hold two fields.
QWidget* pairRow(QWidget* parent, const QString& first, QWidget* firstField, const QString& second,
                 QWidget* secondField) {
    // Both fields arrive with another parent; adding them to this layout moves them under the row,
    // which then owns them. The equal stretch of 1 splits the width left over by the labels evenly
    // between the two fields.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(first, row));
    layout->addWidget(firstField, 1);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(second, row));
    layout->addWidget(secondField, 1);
    return row;
}

}  // namespace

// Builds the sheet in a fixed order: the frame, the model's set-up, the widgets, the closing
// buttons, the connections, and last the first showing of values. The signals are already
// connected when showTexts() and refresh() run, so both raise refreshing_ to keep the first values
// from being written back into the model as if they had been typed.
SetColumnValuesView::SetColumnValuesView(AppState& state, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Set Column Values"), parent), model_(state) {
    setObjectName(QStringLiteral("setColumnValuesSheet"));
    // The frame starts with its own wider spacing in both the outer column and the content column,
    // so both are changed to keep the gaps of this sheet equal.
    layout()->setSpacing(partSpacing);
    content()->setSpacing(partSpacing);
    // Has to come before showTexts() and refresh(), which read the worksheet and preset columns
    // chosen here.
    model_.setup();

    // groupedForm() sets form_ through its reference parameter, so no row can be added before this
    // call.
    QFrame* panel = groupedForm(form_, this);
    worksheetPicker_ = new QComboBox(panel);
    worksheetPicker_->setObjectName(QStringLiteral("worksheetPicker"));
    form_->addRow(text(QStringLiteral("Worksheet")), worksheetPicker_);

    targetPicker_ = new QComboBox(panel);
    targetPicker_->setObjectName(QStringLiteral("targetPicker"));
    form_->addRow(text(QStringLiteral("Result column")), targetPicker_);

    presetsButton_ = new QToolButton(panel);
    presetsButton_->setObjectName(QStringLiteral("presetsButton"));
    presetsButton_->setText(text(QStringLiteral("Chemistry presets")));
    presetsButton_->setPopupMode(QToolButton::InstantPopup);
    presetsMenu_ = new QMenu(presetsButton_);
    presetsMenu_->setObjectName(QStringLiteral("presetsMenu"));
    for (const FormulaPreset& preset : FormulaPreset::all()) {
        QAction* item = presetsMenu_->addAction(text(QString::fromStdString(preset.titleKey)));
        item->setObjectName(QString::fromStdString(preset.id));
        // The action keeps a reference to the preset, not a copy, so the list behind
        // FormulaPreset::all() has to outlive this menu.
        connect(item, &QAction::triggered, this, [this, &preset] {
            // The model changes first, then showTexts() copies formula, long name and units into
            // the fields. The formula handler skips its work during that copy, so refresh() has to
            // follow to bring "OK" in line with the new formula.
            model_.applyPreset(preset);
            showTexts();
            refresh();
        });
    }
    presetsButton_->setMenu(presetsMenu_);
    // Room for the menu arrow the style draws inside the button.
    presetsButton_->setMinimumWidth(presetsButton_->sizeHint().width() + 14);
    form_->addRow(presetsButton_);

    // Both pickers feed the model only. A new choice leaves the present formula as it is and takes
    // effect when a preset is next picked from the menu.
    presetXPicker_ = new QComboBox(panel);
    presetXPicker_->setObjectName(QStringLiteral("presetXPicker"));
    presetYPicker_ = new QComboBox(panel);
    presetYPicker_->setObjectName(QStringLiteral("presetYPicker"));
    form_->addRow(pairRow(panel, text(QStringLiteral("Preset X column")), presetXPicker_,
                          text(QStringLiteral("Preset Y column")), presetYPicker_));

    formulaField_ = new QLineEdit(panel);
    formulaField_->setObjectName(QStringLiteral("formulaField"));
    // Shown as built: the prompt is formula text, not a sentence.
    formulaField_->setPlaceholderText(QStringLiteral("1240/col(A)"));
    // The system's fixed font brings its own size; taking the size from the field keeps the
    // formula as tall as the text in the other fields.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(formulaField_->font().pointSizeF());
    formulaField_->setFont(mono);
    form_->addRow(text(QStringLiteral("Formula")), formulaField_);

    longNameField_ = new QLineEdit(panel);
    longNameField_->setObjectName(QStringLiteral("longNameField"));
    unitsField_ = new QLineEdit(panel);
    unitsField_->setObjectName(QStringLiteral("unitsField"));
    form_->addRow(
        pairRow(panel, text(QStringLiteral("Long Name")), longNameField_, text(QStringLiteral("Units")), unitsField_));

    form_->addRow(caption(
        text(QStringLiteral("Refer to columns as col(A) or col(\"Long Name\"); i is the row number. Functions: ln, "
                            "log, exp, sqrt, abs, sin, cos, pow(x,y)… Constants: pi, e, h, c, kB, R, F, NA, qe.")),
        panel));

    autoToggle_ =
        new QCheckBox(text(QStringLiteral("Recalculate automatically when the referenced columns change")), panel);
    autoToggle_->setObjectName(QStringLiteral("autoToggle"));
    form_->addRow(autoToggle_);

    errorLine_ = new QLabel(panel);
    errorLine_->setObjectName(QStringLiteral("errorLine"));
    errorLine_->setWordWrap(true);
    errorLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Scales the label's own font, so a 13 pt body gives a 12 pt error line.
    QFont callout = errorLine_->font();
    callout.setPointSizeF(callout.pointSizeF() * calloutScale);
    errorLine_->setFont(callout);
    // A label paints its text in the WindowText role, so changing that one colour in a copy of the
    // palette leaves the rest of the look alone.
    QPalette red = errorLine_->palette();
    red.setColor(QPalette::WindowText, QColor(Qt::red));
    errorLine_->setPalette(red);
    form_->addRow(errorLine_);
    content()->addWidget(panel);
    content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    // The confirming button must exist before the first refresh(), which enables or disables it
    // through confirmButton().
    QPushButton* ok = setConfirmButton(QStringLiteral("OK"));

    // activated is sent for the user's choices and not for index changes made in code, so the
    // picker handlers need no refreshing_ check. A new worksheet brings other columns, so the
    // result column and preset pickers have to be refilled.
    connect(worksheetPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setWorksheetID(idOf(worksheetPicker_->itemData(index)));
        refresh();
    });
    // No refresh follows: "OK" depends on the worksheet and the formula, not on the result column.
    connect(targetPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setTarget(idOf(targetPicker_->itemData(index))); });
    connect(presetXPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setPresetX(presetXPicker_->itemData(index).toString()); });
    connect(presetYPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setPresetY(presetYPicker_->itemData(index).toString()); });
    // Text set by showTexts() comes from the model and is not sent back. For typed text just the
    // button is updated, so a keystroke does not refill the pickers, and an error from the last
    // "OK" stays in view.
    connect(formulaField_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (refreshing_) return;
        model_.setFormula(typed);
        confirmButton()->setEnabled(model_.canApply());
    });
    connect(longNameField_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (!refreshing_) model_.setLongName(typed);
    });
    connect(unitsField_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (!refreshing_) model_.setUnits(typed);
    });
    // refresh() sets the box in code, which also sends toggled; the check keeps that from counting
    // as the user's choice.
    connect(autoToggle_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) model_.setAutomatic(on);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the answer is derived from the project at each call.
        // accept() is handed over as the closing step, so the model closes the sheet on success;
        // on failure the sheet stays and refresh() brings up the error line.
        if (!model_.canApply()) return;
        if (!model_.apply([this] { accept(); })) refresh();
    });

    // The pickers follow the project: worksheets and columns come and go while the sheet shows.
    connect(&state, &AppState::projectChanged, this, &SetColumnValuesView::refresh);
    // The two run one after the other and not nested: refresh() returns at once while refreshing_
    // is set.
    showTexts();
    refresh();
}

// Copies the three texts from the model into their fields. It is called at the start and after a
// preset, the two moments when the model holds text that the fields do not show yet.
void SetColumnValuesView::showTexts() {
    ScopedFlag guard(refreshing_);
    const auto show = [](QLineEdit* field, const QString& value) {
        // setText() moves the cursor to the end and drops the undo history, so a field that
        // already shows the value is left untouched.
        if (field->text() != value) field->setText(value);
    };
    show(formulaField_, model_.formula());
    show(longNameField_, model_.longName());
    show(unitsField_, model_.units());
}

// Refills each picker first and then selects the model's value, since clearing a picker loses its
// selection and the first entry added becomes the current one. The flag stops a nested call and
// mutes the handlers that check it; the pickers' own signals are blocked separately.
void SetColumnValuesView::refresh() {
    if (refreshing_) return;
    ScopedFlag guard(refreshing_);

    SheetPickers::fillWorksheets(worksheetPicker_, WorksheetChoices::offeredWorksheets(state().project()));
    // An id that names no candidate (an empty worksheet) shows no entry.
    SheetPickers::showValue(worksheetPicker_, idValue(model_.worksheetID()));

    SheetPickers::fillEntries(targetPicker_, model_.targetEntries());
    SheetPickers::showValue(targetPicker_, idValue(model_.target()));

    // The short name serves as both label and data, so the handlers get back from itemData()
    // exactly what the model stores.
    for (QComboBox* picker : {presetXPicker_, presetYPicker_}) {
        const QSignalBlocker quiet(picker);
        picker->clear();
        for (const QString& name : model_.presetColumns()) picker->addItem(name, name);
    }
    // A name the worksheet lacks leaves the picker blank while the model keeps it. With "B" as
    // preset Y and a worksheet holding just column A, findData() gives -1 and the Y picker shows
    // no entry.
    SheetPickers::showValue(presetXPicker_, model_.presetX());
    SheetPickers::showValue(presetYPicker_, model_.presetY());

    autoToggle_->setChecked(model_.isAutomatic());
    errorLine_->setText(model_.error().value_or(QString()));
    // Hiding the whole row, not just emptying the label, keeps a blank line and its spacing out of
    // the form while there is no error.
    form_->setRowVisible(errorLine_, model_.error().has_value());
    confirmButton()->setEnabled(model_.canApply());
}

}  // namespace lumetrax
