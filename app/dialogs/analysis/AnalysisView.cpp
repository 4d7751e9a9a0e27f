// The analysis sheet's frame: the data picker, the rows of the operation and the buttons.
#include "app/dialogs/analysis/AnalysisView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QPushButton>

#include "app/inspectors/InspectorControls.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

// Static because the constructor needs the height for its base class, before any member exists.
// Operations not listed, such as smoothing or the derivative, get the smallest height, 420.
int AnalysisView::sheetHeight(AnalysisOp op) {
    switch (op) {
        case AnalysisOp::baseline:
        case AnalysisOp::findPeaks:
        case AnalysisOp::multiPeakFit:
        case AnalysisOp::fft:
        case AnalysisOp::interpolate:
            return 580;
        case AnalysisOp::fit:
            return 540;
        default:
            return 420;
    }
}

// The form is filled from top to bottom, so the order of the steps is the order on screen. The
// model is set up before its sources and options are read.
AnalysisView::AnalysisView(AppState& state, AnalysisOp op, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, sheetHeight(op)), Titles::titleKey(op), parent), model_(state, op) {
    setObjectName(QStringLiteral("analysisSheet"));
    model_.setup();

    formPanel_ = groupedForm(form_, this);
    dataPicker_ = new QComboBox(formPanel_);
    dataPicker_->setObjectName(QStringLiteral("dataPicker"));
    // Labels built from names are shown as they are, only their markup taken out.
    for (const DataSource& source : model_.sources())
        dataPicker_->addItem(pickerText(QString::fromStdString(RichText::plain(source.label.toStdString()))),
                             source.id());
    form_->addRow(text(QStringLiteral("Data")), dataPicker_);

    rows_ = std::make_unique<AnalysisOptionRows>(
        model_, form_, formPanel_, [this](const QString& key) { return text(key); }, [this] { refresh(); });

    // The setter calls no refresh because no row's text or visibility depends on this option.
    QCheckBox* recalc = frameBindings_.toggle(
        text(QStringLiteral("Recalculate automatically when the data changes")),
        [this] { return model_.params().autoRecalc; }, [this](bool on) { model_.params().autoRecalc = on; });
    recalc->setParent(formPanel_);
    recalc->setObjectName(QStringLiteral("autoRecalc"));
    form_->addRow(recalc);

    content()->addWidget(formPanel_);
    content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* ok = setConfirmButton(QStringLiteral("OK"));
    ok->setEnabled(model_.canRun());

    // activated reports choices by the user, not index changes made by code, so refresh() can move
    // the index without ending up here again.
    connect(dataPicker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        model_.setSourceID(dataPicker_->itemData(index).toString());
        refresh();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Has to come before run(), or a number still being typed would be left out of the
        // options. Closing the sheet is handed to run() as a callback.
        rows_->commitTyping();
        model_.run([this] { accept(); });
    });
    refresh();
}

void AnalysisView::refresh() {
    // findData() gives -1 when no entry has the model's id, and the picker then shows no
    // selection.
    const int chosen = dataPicker_->findData(model_.sourceID());
    if (dataPicker_->currentIndex() != chosen) {
        // Keeps listeners of the combo box from taking this correction for a new choice.
        const QSignalBlocker quiet(dataPicker_);
        dataPicker_->setCurrentIndex(chosen);
    }
    rows_->refresh();
    frameBindings_.refresh();
}

}  // namespace lumetrax
