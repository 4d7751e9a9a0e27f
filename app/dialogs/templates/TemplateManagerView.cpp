// The template manager's widgets.
#include "app/dialogs/templates/TemplateManagerView.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/templates/TemplateSheetsModel.hpp"
#include "app/libraries/TemplateLibrary.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Shows the template library as a list of editable rows and sends each row's actions to
// TemplateSheetsModel. Changes travel in a circle: a widget calls the model, the library signals,
// and refresh brings the rows up to date from the library. refresh replaces the row widgets only
// when the sequence of template ids differs from rows_, and otherwise updates them in place.
// Handlers keep a template's id, not a pointer to it, and findTemplate looks it up when needed.
const GraphTemplate* findTemplate(const std::vector<GraphTemplate>& templates, const Uuid& id) {
    const auto found =
        std::find_if(templates.begin(), templates.end(), [&](const GraphTemplate& t) { return t.id == id; });
    return found == templates.end() ? nullptr : &*found;
}

// The star as the platform has no symbol font for it: a filled yellow star on the default
// template, an outlined one in the secondary colour on the others.
void showStar(QToolButton* star, bool starred) {
    star->setText(starred ? QStringLiteral("★") : QStringLiteral("☆"));
    star->setStyleSheet(starred ? QStringLiteral("QToolButton { border: none; color: #F5C400; }")
                                : QStringLiteral("QToolButton { border: none; color: palette(placeholder-text); }"));
}

}  // namespace

TemplateManagerView::TemplateManagerView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Graph Templates"), parent) {
    setObjectName(QStringLiteral("templateManagerSheet"));

    empty_ = new QLabel(
        text(
            QStringLiteral("No templates yet. Format a graph the way you like, then choose Graph ▸ Save as Template…")),
        this);
    empty_->setObjectName(QStringLiteral("noTemplates"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    useSecondaryColour(empty_);
    // The label and the list below both get stretch 1. refresh shows exactly one of them, so
    // whichever is visible takes the free height.
    content()->addWidget(empty_, 1);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("templateList"));
    // Lets the scroll area resize the rows' widget to its viewport, so the name fields can use the
    // full width.
    list_->setWidgetResizable(true);
    list_->setBackgroundRole(QPalette::Base);
    content()->addWidget(list_, 1);

    keepAxisRanges_ = new QCheckBox(text(QStringLiteral("Keep the graph's own axis ranges when applying")), this);
    keepAxisRanges_->setObjectName(QStringLiteral("keepAxisRanges"));
    content()->addWidget(keepAxisRanges_);
    QLabel* help = caption(TemplateSheetsModel::helpText(state), this);
    help->setObjectName(QStringLiteral("help"));
    content()->addWidget(help);

    saveCurrent_ = addLeadingButton(QStringLiteral("Save Current Graph as Template…"));
    saveCurrent_->setObjectName(QStringLiteral("saveCurrent"));
    // The model decides when to close the sheet: it receives accept() as a callback and calls it
    // before it starts the timer for the save sheet.
    connect(saveCurrent_, &QPushButton::clicked, this,
            [this] { TemplateSheetsModel::saveCurrentGraph(this->state(), [this] { accept(); }); });
    QPushButton* done = setConfirmButton(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    // Both library signals are needed: a change of the default template has to move the star even
    // when the list of templates stays the same.
    connect(&state.templates(), &TemplateLibrary::templatesChanged, this, &TemplateManagerView::refresh);
    connect(&state.templates(), &TemplateLibrary::defaultTemplateIDChanged, this, &TemplateManagerView::refresh);
    // Apply and "Save Current Graph as Template…" follow the active graph.
    connect(&state, &AppState::selectionDidChange, this, &TemplateManagerView::refresh);
    connect(&state, &AppState::lastGraphIDChanged, this, &TemplateManagerView::refresh);
    connect(&state, &AppState::projectChanged, this, &TemplateManagerView::refresh);
    // Builds the first rows; until this call rows_ is empty and neither the label nor the list has
    // been hidden.
    refresh();
}

const TemplateManagerView::Row* TemplateManagerView::row(const Uuid& templateID) const {
    // The pointer returned leads into rows_, so it holds only until buildRows next clears that
    // vector.
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == templateID; });
    return found == rows_.end() ? nullptr : &*found;
}

void TemplateManagerView::refresh() {
    const std::vector<GraphTemplate>& templates = state().templates().templates();
    // Compares ids in order, and the form with both end iterators also gives false for different
    // lengths. With rows A, B, a library of B, A or of A, B, C causes a rebuild, while a new name
    // for A does not.
    const bool same = std::equal(templates.begin(), templates.end(), rows_.begin(), rows_.end(),
                                 [](const GraphTemplate& t, const Row& r) { return t.id == r.id; });
    if (!same) buildRows();
    // Runs after a rebuild too, because buildRows leaves the star without a symbol and the
    // description empty.
    for (Row& r : rows_) updateRow(r);
    empty_->setVisible(templates.empty());
    list_->setVisible(!templates.empty());
    saveCurrent_->setEnabled(TemplateSheetsModel::canApply(state()));
}

void TemplateManagerView::buildRows() {
    // The entries hold plain pointers to widgets that setWidget deletes at the end of this method,
    // so they are dropped first.
    rows_.clear();
    // Created without a parent; the scroll area takes ownership in setWidget.
    auto* rowsWidget = new QWidget;
    auto* layout = new QVBoxLayout(rowsWidget);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    const QString starTip = text(QStringLiteral("Use for new graphs (default template)"));
    for (const GraphTemplate& t : state().templates().templates()) {
        Row r;
        r.id = t.id;
        r.row = new QWidget(rowsWidget);
        r.row->setObjectName(QStringLiteral("template:") + QString::fromStdString(t.id.string()));
        auto* line = new QHBoxLayout(r.row);
        line->setContentsMargins(0, 0, 0, 0);

        r.star = new QToolButton(r.row);
        r.star->setObjectName(QStringLiteral("star"));
        r.star->setAutoRaise(true);
        r.star->setToolTip(starTip);
        line->addWidget(r.star, 0, Qt::AlignVCenter);

        r.name = new QLineEdit(QString::fromStdString(t.name), r.row);
        r.name->setObjectName(QStringLiteral("name"));
        r.name->setFrame(false);
        line->addWidget(r.name, 1, Qt::AlignVCenter);

        r.description = caption(QString(), r.row);
        r.description->setObjectName(QStringLiteral("description"));
        r.description->setWordWrap(false);
        line->addWidget(r.description, 0, Qt::AlignVCenter);

        r.apply = new QPushButton(text(QStringLiteral("Apply")), r.row);
        r.apply->setObjectName(QStringLiteral("apply"));
        // Push buttons in a dialog are auto-default, so without this Return pressed in a name
        // field could trigger a row's Apply.
        r.apply->setAutoDefault(false);
        line->addWidget(r.apply, 0, Qt::AlignVCenter);

        r.trash = new QToolButton(r.row);
        r.trash->setObjectName(QStringLiteral("trash"));
        r.trash->setIcon(SymbolImage::icon(QStringLiteral("trash")));
        r.trash->setAutoRaise(true);
        r.trash->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
        line->addWidget(r.trash, 0, Qt::AlignVCenter);
        layout->addWidget(r.row);

        // The lambdas capture this copy by value. The reference t ends with the loop pass, and its
        // element may go when the library changes.
        const Uuid id = t.id;
        connect(r.star, &QToolButton::clicked, this, [this, id] { TemplateSheetsModel::toggleStar(state(), id); });
        // textEdited fires for typing but not for setText, so the text that updateRow writes into
        // the field is not sent back to the library as a rename.
        connect(r.name, &QLineEdit::textEdited, this,
                [this, id](const QString& typed) { TemplateSheetsModel::rename(state(), id, typed); });
        connect(r.apply, &QPushButton::clicked, this, [this, id] {
            // Looked up at the click, so the template is applied as the library holds it now, and
            // an id that is no longer there does nothing. The axis switch is read at the same
            // moment.
            if (const GraphTemplate* found = findTemplate(state().templates().templates(), id))
                TemplateSheetsModel::apply(state(), *found, keepAxisRanges_->isChecked());
        });
        // Queued: the button's own row goes with the list that the deletion rebuilds.
        connect(
            r.trash, &QToolButton::clicked, this, [this, id] { TemplateSheetsModel::remove(state(), id); },
            Qt::QueuedConnection);
        rows_.push_back(r);
    }
    // Takes up the spare height below the last row, so that a few rows stay together at the top.
    layout->addStretch(1);
    list_->setWidget(rowsWidget);  // the previous rows go with their widget
}

void TemplateManagerView::updateRow(Row& r) {
    const GraphTemplate* t = findTemplate(state().templates().templates(), r.id);
    // A row whose template is not in the library keeps its last content.
    if (!t) return;
    showStar(r.star, TemplateSheetsModel::isStarred(state(), r.id));
    const QString name = QString::fromStdString(t->name);
    // The field being typed in keeps what was typed, even an empty text the library ignored.
    if (!r.name->hasFocus() && r.name->text() != name) r.name->setText(name);
    r.description->setText(TemplateSheetsModel::description(*t));
    // The same test as for the save button in refresh, repeated for each row because every row has
    // its own Apply button.
    r.apply->setEnabled(TemplateSheetsModel::canApply(state()));
}

}  // namespace lumetrax
