// The model-comparison dialog's widgets.
#include "app/dialogs/fitting/CompareModelsView.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

// Keeps the dialog's widgets and its CompareModelsModel in step by hand. A pick writes the chosen
// item's data into the model, and the fill functions go the other way, rebuilding a picker and
// selecting what the model holds. The two model pickers are filled during construction, while the
// data picker stays empty until the first show, when load() supplies the data sets. "Compare"
// passes the model a callback that closes the dialog.
CompareModelsView::CompareModelsView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Compare Models"), parent), model_(state) {
    setObjectName(QStringLiteral("compareModelsSheet"));

    QFormLayout* form = nullptr;
    QFrame* panel = addForm(form);
    dataPicker_ = new QComboBox(panel);
    dataPicker_->setObjectName(QStringLiteral("dataPicker"));
    form->addRow(text(QStringLiteral("Data")), dataPicker_);
    modelA_ = new QComboBox(panel);
    modelA_->setObjectName(QStringLiteral("modelA"));
    form->addRow(text(QStringLiteral("Model A")), modelA_);
    modelB_ = new QComboBox(panel);
    modelB_->setObjectName(QStringLiteral("modelB"));
    form->addRow(text(QStringLiteral("Model B")), modelB_);
    form->addRow(caption(
        text(QStringLiteral("Both models are fitted to the same data. AIC / BIC: lower is better; the Akaike weight "
                            "is the probability that a model is the better one. The F test applies when one model "
                            "is a special case of the other (nested), e.g. ExpDec1 vs ExpDec2.")),
        panel));
    content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* compare = setConfirmButton(QStringLiteral("Compare"));
    // The model calls accept() through this callback before it fits, so the dialog, which owns the
    // model, has to stay alive until compare() returns.
    connect(compare, &QPushButton::clicked, this, [this] { model_.compare([this] { accept(); }); });

    connect(dataPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setSourceID(dataPicker_->itemData(index).toString()); });
    // activated comes only from a choice made by the user, so refilling a picker never writes back
    // into the model. The button is checked again here because picking the same model on both
    // sides has to disable it.
    connect(modelA_, &QComboBox::activated, this, [this](int index) {
        model_.setModelA(modelA_->itemData(index).toString());
        refreshButton();
    });
    connect(modelB_, &QComboBox::activated, this, [this](int index) {
        model_.setModelB(modelB_->itemData(index).toString());
        refreshButton();
    });
    connect(&state.fitLibrary(), &FitFunctionLibrary::userFunctionsChanged, this, &CompareModelsView::fillModels);

    fillModels();
    refreshButton();
}

void CompareModelsView::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    // A dialog gets a show event each time it is shown again. Without this guard a second one
    // would run load() again and replace the user's data set with the preselected one.
    if (loaded_) return;
    loaded_ = true;
    model_.load();
    fillData();
    refreshButton();
}

void CompareModelsView::fillData() {
    const QSignalBlocker quiet(dataPicker_);
    dataPicker_->clear();
    for (const DataSource& source : model_.sources())
        dataPicker_->addItem(pickerText(QString::fromStdString(RichText::plain(source.label.toStdString()))),
                             source.id());
    // Adding the first item to an empty combo box makes it current by itself. An id that is not in
    // the list gives -1 here, which clears that, so the picker never shows a data set the model
    // did not choose.
    dataPicker_->setCurrentIndex(dataPicker_->findData(model_.sourceID()));
}

void CompareModelsView::fillModels() {
    fillModelPicker(modelA_, model_.modelA());
    fillModelPicker(modelB_, model_.modelB());
}

// The selection comes from the model, not from the picker, so it survives clear(). It is looked up
// by value, so a function that moved to another row or was renamed is still found.
void CompareModelsView::fillModelPicker(QComboBox* picker, const QString& selection) {
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const CompareModelsModel::ModelOption& option : model_.modelOptions()) {
        if (option.divider)
            picker->insertSeparator(picker->count());
        else
            picker->addItem(pickerText(option.label), option.value);
    }
    picker->setCurrentIndex(picker->findData(selection));
}

void CompareModelsView::refreshButton() {
    if (QPushButton* compare = confirmButton()) compare->setEnabled(model_.canCompare());
}

}  // namespace lumetrax
