// The export sheet's widgets.
#include "app/dialogs/analysis/ExportView.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds the form once and then keeps it in step with an ExportModel, which holds the format and
// resolution, while the page's size lives in the project. User edits go from a widget signal into
// the model; refresh() brings the values back into the widgets, and it also runs when the project,
// the selection or the last graph changes. The modified flag of the two size fields keeps these
// paths apart: commitSide() writes only a field whose flag is set, and refresh() leaves the text
// of such a field alone.
ExportView::ExportView(AppState& state, ExportModel::Actions actions, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Export Graph"), parent),
      model_(state, std::move(actions)) {
    setObjectName(QStringLiteral("exportSheet"));

    formPanel_ = groupedForm(form_, this);
    layoutNote_ = caption(text(QStringLiteral("The whole multi-panel figure is exported as one image.")), formPanel_);
    layoutNote_->setObjectName(QStringLiteral("layoutNote"));
    form_->addRow(layoutNote_);

    // Each entry carries its ExportFormat as an int in the item data. The activated handler and
    // refresh() both go by that data and not by the position, so the entries can be reordered
    // freely.
    formatPicker_ = new QComboBox(formPanel_);
    formatPicker_->setObjectName(QStringLiteral("formatPicker"));
    // The format names stay as written; only the words in brackets are translated.
    formatPicker_->addItem(QStringLiteral("PDF (") + text(QStringLiteral("vector")) + QStringLiteral(")"),
                           static_cast<int>(ExportFormat::pdf));
    formatPicker_->addItem(QStringLiteral("SVG (") + text(QStringLiteral("vector, editable")) + QStringLiteral(")"),
                           static_cast<int>(ExportFormat::svg));
    formatPicker_->addItem(QStringLiteral("PNG"), static_cast<int>(ExportFormat::png));
    formatPicker_->addItem(QStringLiteral("TIFF"), static_cast<int>(ExportFormat::tiff));
    form_->addRow(text(QStringLiteral("Format")), formatPicker_);

    dpiPicker_ = new QComboBox(formPanel_);
    dpiPicker_->setObjectName(QStringLiteral("dpiPicker"));
    // The data stays a double, because refresh() looks the entry up with the model's double; only
    // the label is cut to a whole number, as in "600 dpi".
    for (const double dpi : ExportModel::dpiChoices)
        dpiPicker_->addItem(QString::number(static_cast<int>(dpi)) + QStringLiteral(" dpi"), dpi);
    form_->addRow(text(QStringLiteral("Resolution")), dpiPicker_);

    sizeRow_ = new QWidget(formPanel_);
    auto* sizes = new QHBoxLayout(sizeRow_);
    sizes->setContentsMargins(0, 0, 0, 0);
    widthField_ = new QLineEdit(sizeRow_);
    widthField_->setObjectName(QStringLiteral("widthField"));
    heightField_ = new QLineEdit(sizeRow_);
    heightField_->setObjectName(QStringLiteral("heightField"));
    sizes->addWidget(new QLabel(text(QStringLiteral("Width (cm)")), sizeRow_));
    sizes->addWidget(widthField_, 1);
    sizes->addSpacing(12);
    sizes->addWidget(new QLabel(text(QStringLiteral("Height (cm)")), sizeRow_));
    sizes->addWidget(heightField_, 1);
    form_->addRow(sizeRow_);

    journalHint_ =
        caption(text(QStringLiteral("Journals usually ask for 300–600 dpi TIFF, or vector PDF.")), formPanel_);
    form_->addRow(journalHint_);
    content()->addWidget(formPanel_);
    content()->addStretch(1);

    QPushButton* copy = addLeadingButton(QStringLiteral("Copy Graph"));
    copy->setObjectName(QStringLiteral("copyGraph"));
    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* exportButton = setConfirmButton(QStringLiteral("Export…"));

    // activated fires for a choice by the user and not for setCurrentIndex(), so refresh() can set
    // the picker without coming back here. The refresh is needed because the format decides
    // whether the resolution row shows.
    connect(formatPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setFormat(static_cast<ExportFormat>(formatPicker_->itemData(index).toInt()));
        refresh();
    });
    connect(dpiPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setDpi(dpiPicker_->itemData(index).toDouble()); });
    // editingFinished also comes when a field merely loses the focus; commitSide() drops those
    // calls by the modified flag.
    connect(widthField_, &QLineEdit::editingFinished, this, [this] { commitSide(widthField_, true); });
    connect(heightField_, &QLineEdit::editingFinished, this, [this] { commitSide(heightField_, false); });
    connect(copy, &QPushButton::clicked, this, [this] { model_.copyGraph([this] { accept(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // A size typed but not yet committed goes in before the page is exported.
        if (widthField_->isModified()) commitSide(widthField_, true);
        if (heightField_->isModified()) commitSide(heightField_, false);
        model_.exportGraph([this] { accept(); });
    });

    // The page and its size follow the project and the selection.
    connect(&state, &AppState::projectChanged, this, &ExportView::refresh);
    connect(&state, &AppState::selectionDidChange, this, &ExportView::refresh);
    connect(&state, &AppState::lastGraphIDChanged, this, &ExportView::refresh);
    // The pickers stand on their first entries until now, which for the resolution is 300 while
    // the model starts at 600.
    refresh();
}

void ExportView::commitSide(QLineEdit* field, bool width) {
    if (!field->isModified()) return;
    // Cleared before the refresh below, which would otherwise pass over this field and leave
    // refused text standing.
    field->setModified(false);
    if (const auto value = NumberField::read(field->text(), field->locale()))
        width ? model_.setWidthCM(*value) : model_.setHeightCM(*value);
    refresh();
}

void ExportView::refresh() {
    const bool hasPage = model_.page().has_value();
    formPanel_->setVisible(hasPage);
    if (!hasPage) return;
    form_->setRowVisible(layoutNote_, model_.isLayoutPage());
    formatPicker_->setCurrentIndex(formatPicker_->findData(static_cast<int>(model_.format())));
    form_->setRowVisible(dpiPicker_, model_.showsResolution());
    // A resolution that is not among the choices gives index -1, which leaves the picker with
    // nothing selected.
    dpiPicker_->setCurrentIndex(dpiPicker_->findData(model_.dpi()));
    // A field being typed in keeps the user's text until it is committed.
    const auto show = [](QLineEdit* field, std::optional<double> value) {
        if (field->isModified() || !value) return;
        // setText() resets the modified flag, so a value filled in here never counts as typed by
        // the user.
        field->setText(NumberField::written(*value, field->locale()));
    };
    show(widthField_, model_.widthCM());
    show(heightField_, model_.heightCM());
}

}  // namespace lumetrax
