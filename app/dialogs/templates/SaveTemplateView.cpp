// The save-template sheet's widgets.
#include "app/dialogs/templates/SaveTemplateView.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/templates/TemplateSheetsModel.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds a small form with a name and a default switch, and hands both to
// TemplateSheetsModel::save when the confirm button is clicked. The widgets hold the only copy of
// the input, which is read at the click. Three signals of the application state lead to refresh,
// which does nothing but enable or disable the confirm button.
SaveTemplateView::SaveTemplateView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Save as Template"), parent) {
    setObjectName(QStringLiteral("saveTemplateSheet"));

    // addForm sets this pointer to the layout of the panel it returns; the rows below are added
    // through it.
    QFormLayout* form = nullptr;
    QFrame* panel = addForm(form);
    // Filled once here; afterwards only typing changes it.
    name_ = new QLineEdit(TemplateSheetsModel::defaultName(state), panel);
    name_->setObjectName(QStringLiteral("templateName"));
    form->addRow(text(QStringLiteral("Template name")), name_);
    makeDefault_ = new QCheckBox(text(QStringLiteral("Use for new graphs (default template)")), panel);
    makeDefault_->setObjectName(QStringLiteral("makeDefault"));
    form->addRow(makeDefault_);
    QLabel* help = caption(
        text(QStringLiteral("A template stores the page size, fonts, axis settings, legend and the style of each "
                            "curve (colors, lines, symbols) — not the data. A template with the same name is "
                            "replaced.")),
        panel);
    help->setObjectName(QStringLiteral("help"));
    form->addRow(help);
    content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* save = setConfirmButton(QStringLiteral("Save"));
    connect(save, &QPushButton::clicked, this, [this] {
        // The accessor is written this->state() because the constructor's parameter of the same
        // name hides it, and the lambda does not capture that parameter. The returned template is
        // not looked at: the sheet closes either way.
        TemplateSheetsModel::save(this->state(), name_->text(), makeDefault_->isChecked());
        accept();
    });

    // "Save" follows the active graph.
    connect(&state, &AppState::selectionDidChange, this, &SaveTemplateView::refresh);
    connect(&state, &AppState::lastGraphIDChanged, this, &SaveTemplateView::refresh);
    connect(&state, &AppState::projectChanged, this, &SaveTemplateView::refresh);
    // The connections report later changes only, so the button's first state has to be set here.
    refresh();
}

void SaveTemplateView::refresh() {
    confirmButton()->setEnabled(TemplateSheetsModel::canSave(state()));
}

}  // namespace lumetrax
