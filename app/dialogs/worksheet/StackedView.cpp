// The stacked-panels sheet's widgets.
#include "app/dialogs/worksheet/StackedView.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/statistics/ColumnChooser.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds the stacked-panels sheet around a model that is preselected first and then shown in the
// widgets. Changes flow one way afterwards: the kind box and the column chooser write into the
// model, and the model's answer enables or disables the Plot button. Nothing flows back from model
// to widgets after construction, so there is no refresh step here.
StackedView::StackedView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Stacked Panels (shared X axis)"), parent),
      model_(state) {
    setObjectName(QStringLiteral("stackedSheet"));
    model_.preselect();

    QFormLayout* form = nullptr;
    addForm(form, 1);
    QWidget* panel = form->parentWidget();
    kindPicker_ = new QComboBox(panel);
    kindPicker_->setObjectName(QStringLiteral("kindPicker"));
    for (PlotKind kind : StackedModel::kinds)
        kindPicker_->addItem(text(Titles::titleKey(kind)), static_cast<int>(kind));
    // The box is set by enum value, not position, so it shows the model's kind wherever that
    // stands in the list.
    kindPicker_->setCurrentIndex(kindPicker_->findData(static_cast<int>(model_.kind())));
    form->addRow(text(QStringLiteral("Plot Type")), kindPicker_);

    form->addRow(headline(text(QStringLiteral("One panel per column, from top to bottom")), panel));
    chooser_ = new ColumnChooser(state, StackedModel::maxColumns, panel);
    // The preselection, made before the chooser shows, stays in force.
    chooser_->setWorksheetID(model_.worksheetID());
    chooser_->setChosen(model_.chosen());
    form->addRow(chooser_);
    QLabel* note =
        caption(text(QStringLiteral("The panels share one X range (linked axes): only the bottom panel shows X tick "
                                    "labels, the panels touch without a gap, and each panel keeps its own Y axis.")),
                panel);
    note->setObjectName(QStringLiteral("note"));
    form->addRow(note);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* plot = setConfirmButton(QStringLiteral("Plot"));
    // Sets the button's first state; later states come from the chooser's signals below.
    plot->setEnabled(model_.canPlot());
    // The model calls accept() itself, between reading its choices and making the panels.
    connect(plot, &QPushButton::clicked, this, [this] { model_.plot([this] { accept(); }); });

    connect(kindPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setKind(static_cast<PlotKind>(kindPicker_->itemData(index).toInt())); });
    // Reads worksheet and columns together whichever signal came, so the model takes over the
    // chooser's state as a pair.
    const auto follow = [this] {
        model_.setWorksheetID(chooser_->worksheetID());
        model_.setChosen(chooser_->chosen());
        confirmButton()->setEnabled(model_.canPlot());
    };
    connect(chooser_, &ColumnChooser::worksheetIDChanged, this, follow);
    connect(chooser_, &ColumnChooser::chosenChanged, this, follow);
}

}  // namespace lumetrax
