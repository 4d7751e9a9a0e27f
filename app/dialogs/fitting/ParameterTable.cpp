// The parameter grid of the fit dialogs: its rows, the bound fields' reading and showing, and the
// preview cells.
#include "app/dialogs/fitting/ParameterTable.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/fitting/FitDialogParts.hpp"
#include "app/state/AppState.hpp"
#include "app/state/TrimBlanks.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/CSVNumber.hpp"

namespace lumetrax {

// Holds the parameter list in parameters_ and shows it as a grid with one row per entry. Typing
// writes straight into the entry, then edited() tells the owner, who reads the list back and may
// answer with setParameters or setPreview. When the number of rows or the columns change, rebuild
// replaces the whole grid; otherwise the existing fields are updated in place, so focus and cursor
// survive. The handlers know their entry by index, which holds only as long as rows_ and
// parameters_ match. The first rebuild, on an empty list, needs the outer layout set up here.
ParameterTable::ParameterTable(AppState& state, bool editableNames, QWidget* parent)
    : QWidget(parent), state_(state), editableNames_(editableNames) {
    setObjectName(QStringLiteral("parameterTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    grid_ = nullptr;
    rebuild();
}

// An owner may hand back the list it has just read, and an equal list then changes nothing. A
// change from three entries to three others refreshes the rows, one from three to four rebuilds
// them.
void ParameterTable::setParameters(std::vector<FitParameter> parameters) {
    if (parameters == parameters_) return;
    // Compared before the move, after which the argument's size can no longer be relied on.
    const bool sameRows = parameters.size() == parameters_.size();
    parameters_ = std::move(parameters);
    if (sameRows)
        refreshRows();
    else
        rebuild();
}

// An empty list means no preview column. Going from no values to two therefore rebuilds the grid,
// while replacing two values by two others only rewrites the cells.
void ParameterTable::setPreview(std::vector<std::optional<double>> preview) {
    if (preview == preview_) return;
    const bool columnChanges = preview.empty() != preview_.empty();
    preview_ = std::move(preview);
    if (columnChanges)
        rebuild();
    else
        refreshPreviewCells();
}

// No bound gives empty text, which lets the field's infinity placeholder show through.
QString ParameterTable::boundText(std::optional<double> bound) {
    if (!bound) return {};
    return QString::fromStdString(CFormat::g(*bound, 6));
}

// The reverse of boundText: empty or blank text means no bound.
std::optional<double> ParameterTable::boundFromText(const QString& text) {
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return CSVParser::number(trimmed.toStdString(), false);
}

// The dash stands for a starting value that could not be given; a row without any preview entry is
// left blank by refreshPreviewCells.
QString ParameterTable::previewText(std::optional<double> value) {
    if (!value) return QStringLiteral("\u2014");
    return QString::fromStdString(CFormat::g(*value, 4));
}

void ParameterTable::rebuild() {
    // The widgets of the old layout may be the sender of the signal that led here (a remove
    // button), so they are hidden now and deleted once the event is over.
    if (body_) {
        body_->hide();
        layout()->removeWidget(body_);
        body_->deleteLater();
    }
    // The rows hold plain pointers into the old body, so they are dropped before that body is
    // deleted.
    rows_.clear();
    headers_.clear();

    body_ = new QWidget(this);
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(columnSpacing);
    grid_->setVerticalSpacing(rowSpacing);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const Lang lang = state_.language().resolved();
    // The counter makes optional columns shift the later ones, and makeRow must count in the same
    // order. With a preview and fixed names, Fixed is column 3; with editable names and no preview
    // it is column 2 and the remove buttons take column 5 under an empty header.
    int column = 0;
    addHeader(column++, L10n::text(QStringLiteral("Parameter"), lang));
    addHeader(column++, L10n::text(QStringLiteral("Initial value"), lang));
    if (showsPreview()) addHeader(column++, QStringLiteral("="));
    addHeader(column++, L10n::text(QStringLiteral("Fixed"), lang));
    addHeader(column++, L10n::text(QStringLiteral("Lower bound"), lang));
    addHeader(column++, L10n::text(QStringLiteral("Upper bound"), lang));
    if (editableNames_) addHeader(column++, QString());

    // Grid row 0 holds the headers, so entry 0 goes to row 1. makeRow leaves the fields empty and
    // refreshRows fills them.
    for (int i = 0; i < static_cast<int>(parameters_.size()); ++i) rows_.push_back(makeRow(i, i + 1));
    refreshRows();
    // The cast holds because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    // Shown at once, not at the next turn of the event loop: the rows are there as soon as the
    // list is.
    body_->show();
}

void ParameterTable::addHeader(int column, const QString& text) {
    auto* label = new QLabel(text, body_);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    grid_->addWidget(label, 0, column, Qt::AlignLeft | Qt::AlignVCenter);
    headers_ << text;
}

// Creates the widgets of one entry and connects them by index. The indices stay right because a
// change in the number of entries leads to a rebuild with new connections.
ParameterTable::Row ParameterTable::makeRow(int index, int gridRow) {
    Row row;
    const QFont mono = FitDialogParts::monospaced(font());
    int column = 0;

    if (editableNames_) {
        row.nameField = new QLineEdit(body_);
        row.nameField->setFixedWidth(nameWidth);
        // textEdited reports typing only, so text set by showText does not come back as an edit.
        connect(row.nameField, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            parameters_[static_cast<std::size_t>(index)].name = text.toStdString();
            edited();
        });
        grid_->addWidget(row.nameField, gridRow, column++);
    } else {
        row.nameLabel = new QLabel(body_);
        row.nameLabel->setFont(mono);
        grid_->addWidget(row.nameLabel, gridRow, column++, Qt::AlignLeft | Qt::AlignVCenter);
    }

    row.initialField = new QLineEdit(body_);
    row.initialField->setFont(mono);
    row.initialField->setMinimumWidth(initialMinimumWidth);
    // The initial value is kept as text because it may be an expression such as ymax and not just
    // a number.
    connect(row.initialField, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        parameters_[static_cast<std::size_t>(index)].initial = text.toStdString();
        edited();
    });
    grid_->addWidget(row.initialField, gridRow, column++);

    if (showsPreview()) {
        row.previewLabel = new QLabel(body_);
        row.previewLabel->setFont(mono);
        grid_->addWidget(row.previewLabel, gridRow, column++, Qt::AlignLeft | Qt::AlignVCenter);
    }

    row.fixedBox = new QCheckBox(body_);
    connect(row.fixedBox, &QCheckBox::clicked, this, [this, index](bool checked) {
        parameters_[static_cast<std::size_t>(index)].fixed = checked;
        edited();
    });
    grid_->addWidget(row.fixedBox, gridRow, column++, Qt::AlignLeft | Qt::AlignVCenter);

    // U+2212 MINUS SIGN and U+221E INFINITY.
    row.lowerField = makeBoundField(index, false, QStringLiteral("\u2212\u221e"));
    grid_->addWidget(row.lowerField, gridRow, column++);
    row.upperField = makeBoundField(index, true, QStringLiteral("+\u221e"));
    grid_->addWidget(row.upperField, gridRow, column++);

    if (editableNames_) {
        row.removeButton = new QToolButton(body_);
        row.removeButton->setAutoRaise(true);
        row.removeButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
        if (row.removeButton->icon().isNull()) row.removeButton->setText(QStringLiteral("\u2296"));
        connect(row.removeButton, &QToolButton::clicked, this, [this, index] { removeRow(index); });
        grid_->addWidget(row.removeButton, gridRow, column++, Qt::AlignLeft | Qt::AlignVCenter);
    }
    return row;
}

QLineEdit* ParameterTable::makeBoundField(int index, bool upper, const QString& placeholder) {
    auto* field = new QLineEdit(body_);
    field->setFixedWidth(boundWidth);
    field->setPlaceholderText(placeholder);
    // Every keystroke writes the bound the text reads as, so the list never lags behind the
    // field; the text itself is left as typed until editing ends, then shown as stored.
    connect(field, &QLineEdit::textEdited, this, [this, index, upper](const QString& text) {
        FitParameter& parameter = parameters_[static_cast<std::size_t>(index)];
        (upper ? parameter.upper : parameter.lower) = boundFromText(text);
        edited();
    });
    // Typing 1e3 has already stored 1000 by now; this step only replaces the typed text by the
    // usual form of the stored bound.
    connect(field, &QLineEdit::editingFinished, this, [this, index, upper, field] {
        // Hiding a focused field during a rebuild can still end its editing. If the last of three
        // rows was just removed, its index 2 is past the end of the two remaining entries.
        if (static_cast<std::size_t>(index) >= parameters_.size()) return;
        const FitParameter& parameter = parameters_[static_cast<std::size_t>(index)];
        showText(field, boundText(upper ? parameter.upper : parameter.lower));
    });
    return field;
}

// Setting the text moves the cursor to the end and clears the undo history, so an unchanged field
// is left alone.
void ParameterTable::showText(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
}

// Requires one row per entry, which setParameters and rebuild ensure. A focused bound field
// showing 1e3 keeps that text while 1000 is stored, but is overwritten if the owner sets 500.
void ParameterTable::refreshRows() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const FitParameter& parameter = parameters_[i];
        if (row.nameField) showText(row.nameField, QString::fromStdString(parameter.name));
        if (row.nameLabel) row.nameLabel->setText(QString::fromStdString(parameter.name));
        showText(row.initialField, QString::fromStdString(parameter.initial));
        if (row.fixedBox->isChecked() != parameter.fixed) row.fixedBox->setChecked(parameter.fixed);
        // A field being typed in keeps its text while it reads as the stored bound ("1e3" for 1000).
        for (auto [field, bound] :
             {std::pair{row.lowerField, parameter.lower}, std::pair{row.upperField, parameter.upper}})
            if (!(field->hasFocus() && boundFromText(field->text()) == bound)) showText(field, boundText(bound));
    }
    refreshPreviewCells();
}

// With three rows and a preview holding a number and an absent value, the cells show the number, a
// dash and nothing. Without the preview column there are no labels to fill.
void ParameterTable::refreshPreviewCells() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        QLabel* label = rows_[i].previewLabel;
        if (!label) continue;
        const QString text = i < preview_.size() ? previewText(preview_[i]) : QString();
        if (label->text() != text) label->setText(text);
    }
}

// Removing entry 1 of three turns entry 2 into entry 1, so the rows are rebuilt to renew the
// captured indices. The signal comes last, when the list and the grid agree again.
void ParameterTable::removeRow(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= parameters_.size()) return;
    parameters_.erase(parameters_.begin() + index);
    rebuild();
    edited();
}

// The receiver may change the table while the signal is being handled, even rebuild it, so callers
// do this as their last step.
void ParameterTable::edited() {
    emit parametersEdited();
}

// Null for a row out of range, and also when names are shown as labels. The pointers from this and
// the following accessors should not be kept across a rebuild.
QLineEdit* ParameterTable::nameField(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].nameField : nullptr;
}
QLabel* ParameterTable::nameLabel(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].nameLabel : nullptr;
}
QLineEdit* ParameterTable::initialField(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].initialField : nullptr;
}
// Null as well while there is no preview column.
QLabel* ParameterTable::previewLabel(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].previewLabel : nullptr;
}
QCheckBox* ParameterTable::fixedBox(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].fixedBox : nullptr;
}
QLineEdit* ParameterTable::lowerField(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].lowerField : nullptr;
}
QLineEdit* ParameterTable::upperField(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].upperField : nullptr;
}
// Exists only with editable names.
QToolButton* ParameterTable::removeButton(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].removeButton : nullptr;
}

QStringList ParameterTable::headers() const {
    return headers_;
}

}  // namespace lumetrax
