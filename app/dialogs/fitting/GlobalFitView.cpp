// The global-fit dialog's widgets.
#include "app/dialogs/fitting/GlobalFitView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/dialogs/fitting/FitDialogParts.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

using FitDialogParts::monospaced;

// Builds the dialog's form and keeps it in step with its GlobalFitModel. User actions go from a
// widget's signal to a model setter, and edits that can change whether a fit is possible end in
// refreshButton(), which asks the model and enables "Fit" accordingly. The function picker,
// formula line and parameter rows are filled during construction, while the data set list waits
// for the first show, when the model loads its sources. Picking another function replaces the
// formula text and all parameter rows, so pointers to row widgets do not outlast such a change.
GlobalFitView::GlobalFitView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Global Fit"), parent), model_(state) {
    setObjectName(QStringLiteral("globalFitSheet"));

    QFormLayout* form = nullptr;
    QFrame* panel = groupedForm(form, this);

    form->addRow(headline(text(QStringLiteral("Datasets (2 or more)")), panel));
    datasets_ = new QListWidget(panel);
    datasets_->setObjectName(QStringLiteral("datasets"));
    datasets_->setFixedHeight(listHeight);
    form->addRow(datasets_);

    functionPicker_ = new QComboBox(panel);
    functionPicker_->setObjectName(QStringLiteral("functionPicker"));
    form->addRow(text(QStringLiteral("Function")), functionPicker_);

    formula_ = new QLabel(panel);
    formula_->setObjectName(QStringLiteral("formula"));
    formula_->setFont(monospaced(formula_->font()));
    formula_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    formula_->setWordWrap(true);
    form->addRow(formula_);

    form->addRow(headline(text(QStringLiteral("Parameters")), panel));
    parameterBox_ = new QWidget(panel);
    parameterGrid_ = new QGridLayout(parameterBox_);
    parameterGrid_->setContentsMargins(0, 0, 0, 0);
    form->addRow(parameterBox_);
    form->addRow(caption(text(QStringLiteral("Shared parameters have one value for all datasets (e.g. the same "
                                             "lifetime or rate constant); the others are fitted separately for "
                                             "each dataset.")),
                         panel));

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* fit = setConfirmButton(QStringLiteral("Fit"));
    // The model calls accept() itself through this callback, because the dialog has to close
    // before the run starts.
    connect(fit, &QPushButton::clicked, this, [this] { model_.fit([this] { accept(); }); });

    connect(datasets_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QString id = item->data(Qt::UserRole).toString();
        const bool on = item->checkState() == Qt::Checked;
        // itemChanged reports any change to an item, not just its check mark. Passing on only real
        // differences keeps setTicked(), which appends without checking, from entering the same id
        // twice.
        if (on != model_.isTicked(id)) model_.setTicked(id, on);
        refreshButton();
    });
    connect(functionPicker_, &QComboBox::activated, this, [this](int index) {
        const QVariant id = functionPicker_->itemData(index);
        // Category heads and separators carry no id, so their item data is invalid and choosing
        // one is ignored.
        if (!id.isValid()) return;
        const std::string before = model_.functionID();
        model_.setFunctionID(id.toString().toStdString());
        // Picking the current function again leaves the rows alone, so the user's typed values and
        // their widgets stay.
        if (model_.functionID() != before) {
            formula_->setText(model_.formulaLine());
            rebuildParameters();
        }
        refreshButton();
    });

    fillFunctions();
    formula_->setText(model_.formulaLine());
    rebuildParameters();
    FitDialogParts::addScrolling(*this, panel, form);
    refreshButton();
}

void GlobalFitView::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    // A dialog can be shown more than once. A second load() would clear the ticks the user has
    // made.
    if (loaded_) return;
    loaded_ = true;
    model_.load();
    fillDatasets();
    refreshButton();
}

void GlobalFitView::fillDatasets() {
    // Without the blocker, setting the id below would emit itemChanged while the item is still
    // unchecked, and the handler would untick a data set that load() had ticked.
    const QSignalBlocker quiet(datasets_);
    datasets_->clear();
    for (const DataSource& source : model_.listed()) {
        auto* item = new QListWidgetItem(
            pickerText(QString::fromStdString(RichText::plain(source.label.toStdString()))), datasets_);
        item->setData(Qt::UserRole, source.id());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(model_.isTicked(source.id()) ? Qt::Checked : Qt::Unchecked);
    }
}

void GlobalFitView::fillFunctions() {
    const QSignalBlocker quiet(functionPicker_);
    functionPicker_->clear();
    auto* items = qobject_cast<QStandardItemModel*>(functionPicker_->model());
    int current = -1;
    for (const GlobalFitModel::Section& section : model_.sections()) {
        // Separators go between sections only and count as entries. With two functions in the
        // first category, its head is 0, the functions are 1 and 2, the separator is 3 and the
        // next head is 4.
        if (functionPicker_->count() > 0) functionPicker_->insertSeparator(functionPicker_->count());
        // The category heads its section and cannot be chosen.
        functionPicker_->addItem(text(QString::fromStdString(section.category)));
        if (QStandardItem* head = items ? items->item(functionPicker_->count() - 1) : nullptr) {
            head->setFlags(Qt::NoItemFlags);
            QFont bold = head->font();
            bold.setBold(true);
            head->setFont(bold);
        }
        for (const CustomFitFunction& f : section.functions) {
            functionPicker_->addItem(pickerText(QString::fromStdString(f.name)), QString::fromStdString(f.id));
            // The index is taken from the running count because heads and separators shift the
            // functions. The first match wins; if none matches, current stays -1 and the picker
            // shows no selection.
            if (f.id == model_.functionID() && current < 0) current = functionPicker_->count() - 1;
        }
    }
    functionPicker_->setCurrentIndex(current);
}

void GlobalFitView::rebuildParameters() {
    // takeAt() gives up ownership of the layout item but not of its widget, so both are disposed
    // of here. Hiding removes the old widgets from view at once, as deleteLater() acts only when
    // control returns to the event loop.
    while (QLayoutItem* item = parameterGrid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The stored pointers refer to widgets now due for deletion, so they must go before new rows
    // are added.
    rows_.clear();
    const QFont mono = monospaced(font());
    const auto& parameters = model_.function().parameters;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const FitParameter& p = parameters[i];
        const int row = static_cast<int>(i);
        auto* name = new QLabel(QString::fromStdString(p.name), parameterBox_);
        name->setFont(mono);
        name->setFixedWidth(nameWidth);
        parameterGrid_->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignVCenter);

        ParameterRow widgets;
        widgets.shared = new QCheckBox(text(QStringLiteral("Shared")), parameterBox_);
        widgets.shared->setChecked(model_.isShared(p.name));
        parameterGrid_->addWidget(widgets.shared, row, 1, Qt::AlignVCenter);
        widgets.fixed = new QCheckBox(text(QStringLiteral("Fixed")), parameterBox_);
        widgets.fixed->setChecked(p.fixed);
        parameterGrid_->addWidget(widgets.fixed, row, 2, Qt::AlignVCenter);
        widgets.initial = new QLineEdit(QString::fromStdString(p.initial), parameterBox_);
        widgets.initial->setPlaceholderText(text(QStringLiteral("Initial value")));
        widgets.initial->setFont(mono);
        parameterGrid_->addWidget(widgets.initial, row, 3, Qt::AlignVCenter);

        // Copied for the lambda, since p refers into the model's parameter list, which is replaced
        // when another function is picked. Sharing goes by name, while the fixed flag and initial
        // value go by index.
        const std::string parameterName = p.name;
        // The signals are connected after the boxes have their starting state, so filling a row
        // does not write back to the model.
        connect(widgets.shared, &QCheckBox::toggled, this,
                [this, parameterName](bool on) { model_.setShared(parameterName, on); });
        connect(widgets.fixed, &QCheckBox::toggled, this, [this, i](bool on) { model_.setFixed(i, on); });
        // textEdited fires for typing but not for setText(). The button is refreshed on each edit
        // because the initial value belongs to the function that canFit() validates.
        connect(widgets.initial, &QLineEdit::textEdited, this, [this, i](const QString& typed) {
            model_.setInitial(i, typed.toStdString());
            refreshButton();
        });
        rows_.push_back(widgets);
    }
    // Spare width goes to the initial value column; the other columns keep their natural size.
    parameterGrid_->setColumnStretch(3, 1);
}

QCheckBox* GlobalFitView::sharedBox(int row) const {
    // A row outside the current parameter list gives null, so callers must check the result.
    return row >= 0 && row < parameterRows() ? rows_[static_cast<std::size_t>(row)].shared : nullptr;
}

QCheckBox* GlobalFitView::fixedBox(int row) const {
    return row >= 0 && row < parameterRows() ? rows_[static_cast<std::size_t>(row)].fixed : nullptr;
}

QLineEdit* GlobalFitView::initialField(int row) const {
    return row >= 0 && row < parameterRows() ? rows_[static_cast<std::size_t>(row)].initial : nullptr;
}

void GlobalFitView::refreshButton() {
    if (QPushButton* fit = confirmButton()) fit->setEnabled(model_.canFit());
}

}  // namespace lumetrax
