// One column's row of the worksheet inspector.
#include "app/inspectors/ColumnRow.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds the controls for one worksheet column once and afterwards only refills them. The controls
// read and write through two small lambdas that look up the column by the row's current ids, so
// retarget() can point the same widgets at another column. refresh() sets the title, its colour
// and the formula line itself and leaves the picker, text fields and switch to the field bindings.
// The row does not listen to the state, so its owner has to call refresh() after a change.
ColumnRow::ColumnRow(AppState& state, Uuid worksheetID, Uuid columnID, bool selected, QWidget* parent)
    : QWidget(parent),
      state_(state),
      worksheetID_(worksheetID),
      columnID_(columnID),
      selected_(selected),
      title_(new QLabel(this)),
      formulaLine_(new QWidget(this)),
      formula_(new QLabel(formulaLine_)) {
    setObjectName(QStringLiteral("columnRow-") + QString::fromStdString(columnID.string()));
    const Lang lang = state_.language().resolved();
    // The language is taken once, here, and refresh() does not look these texts up again, so they
    // keep the language the row was made in.
    auto loc = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };
    // Captures the row and not the ids, so each call uses the ids that are set at that moment.
    // Copies of them would tie the controls to the first column after a retarget().
    auto read = [this] { return state_.columnBinding(worksheetID_, columnID_).get(); };
    // Reads the column afresh before each edit, so writing one field does not put back old values
    // of the others. It is copied into the callbacks, which outlive the constructor.
    auto change = [this](auto edit) {
        const auto binding = state_.columnBinding(worksheetID_, columnID_);
        Column column = binding.get();
        edit(column);
        binding.set(column);
    };

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(6);
    stack->setContentsMargins(0, 2, 0, 2);

    auto* head = new QHBoxLayout;
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    title_->setObjectName(QStringLiteral("shortName"));
    head->addWidget(title_);
    head->addStretch(1);
    // The order here is the order in the picker. Each entry carries the role's own number, so
    // entries can be moved without changing what is stored.
    static const std::pair<const char*, ColumnRole> roles[] = {{"X", ColumnRole::x},
                                                               {"Y", ColumnRole::y},
                                                               {"Y Error", ColumnRole::yError},
                                                               {"Label", ColumnRole::label},
                                                               {"Disregard", ColumnRole::disregard},
                                                               {"X Error", ColumnRole::xError}};
    std::vector<std::pair<QString, int>> entries;
    for (const auto& [key, role] : roles) entries.emplace_back(loc(key), static_cast<int>(role));
    auto* role = fields_.picker(
        entries, [read] { return static_cast<int>(read().role); },
        [change](int r) { change([&](Column& c) { c.role = ColumnRole(r); }); });
    role->setObjectName(QStringLiteral("role"));
    role->setMaximumWidth(140);
    head->addWidget(role);
    stack->addLayout(head);

    auto* fields = new QFormLayout;
    auto* longName =
        fields_.text([read] { return QString::fromStdString(read().longName); },
                     [change](const QString& t) { change([&](Column& c) { c.longName = t.toStdString(); }); });
    longName->setObjectName(QStringLiteral("longName"));
    fields->addRow(loc("Long Name"), longName);
    auto* units = fields_.text([read] { return QString::fromStdString(read().units); },
                               [change](const QString& t) { change([&](Column& c) { c.units = t.toStdString(); }); });
    units->setObjectName(QStringLiteral("units"));
    fields->addRow(loc("Units"), units);
    stack->addLayout(fields);

    auto* line = new QHBoxLayout(formulaLine_);
    line->setContentsMargins(0, 0, 0, 0);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed font of 10 points becomes 8.5.
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    formula_->setFont(mono);
    formula_->setObjectName(QStringLiteral("formula"));
    formula_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    formula_->setWordWrap(true);
    line->addWidget(formula_, 1);
    // Absent counts as on; a switch stores true or false, never absent again.
    auto* autoBox = fields_.toggle(
        loc("Auto"), [read] { return read().formulaAuto.value_or(true); },
        [change](bool on) { change([&](Column& c) { c.formulaAuto = on; }); });
    autoBox->setObjectName(QStringLiteral("formulaAuto"));
    autoBox->setToolTip(loc("Recalculate automatically when the referenced columns change"));
    line->addWidget(autoBox);
    auto* clear = makeIconButton(QStringLiteral("edit-clear"), QStringLiteral("⊗"),
                                 loc("Remove the formula (keep the values)"), formulaLine_);
    clear->setObjectName(QStringLiteral("clearFormula"));
    // Looks up the ids at the click, like the lambdas above, so the button follows a retarget().
    connect(clear, &QToolButton::clicked, this, [this] { state_.clearFormula(worksheetID_, columnID_); });
    line->addWidget(clear);
    stack->addWidget(formulaLine_);

    // Comes last because it fills the labels and bindings made above and decides whether the
    // formula line is visible.
    refresh(selected);
}

// Changes only the ids and the object name. The caller must follow with refresh(), because until
// then the row still shows the old column while edits already go to the new one. With the same ids
// nothing happens.
void ColumnRow::retarget(const Uuid& worksheetID, const Uuid& columnID) {
    if (worksheetID == worksheetID_ && columnID == columnID_) return;
    worksheetID_ = worksheetID;
    columnID_ = columnID;
    setObjectName(QStringLiteral("columnRow-") + QString::fromStdString(columnID.string()));
}

void ColumnRow::refresh(bool selected) {
    selected_ = selected;
    const Column column = state_.columnBinding(worksheetID_, columnID_).get();
    const QString name = QString::fromStdString(column.shortName);
    // Set only when it differs, so a refresh without a change leaves the label alone.
    if (title_->text() != name) title_->setText(name);
    title_->setForegroundRole(selected ? QPalette::Highlight : QPalette::WindowText);
    // The composed formula text is shown as it is, not looked up.
    formulaLine_->setVisible(column.formula.has_value());
    if (column.formula) {
        // The comparison below also keeps a text selection in the formula alive while the formula
        // stays the same.
        const QString shown = QStringLiteral("ƒ = ") + QString::fromStdString(*column.formula);
        if (formula_->text() != shown) formula_->setText(shown);
    }
    // Refills the role, long name, units and auto switch, including the switch inside a hidden
    // formula line.
    fields_.refresh();
}

}  // namespace lumetrax
