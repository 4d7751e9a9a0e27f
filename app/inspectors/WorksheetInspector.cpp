// The worksheet inspector's sections.
#include "app/inspectors/WorksheetInspector.hpp"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/inspectors/ColumnRow.hpp"
#include "app/inspectors/WrapRow.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// As the ID is stored before start() is called, shape() and build() can look up the worksheet from
// the first use on.
WorksheetInspector::WorksheetInspector(AppState& state, Uuid worksheetID, QWidget* parent)
    : BoundPane(state, parent), worksheetID_(worksheetID) {
    setObjectName(QStringLiteral("worksheetInspector"));
    // The selection is kept in the application state and not in the worksheet, so it has a signal
    // of its own; the refresh updates the rows' selected state and the delete button.
    connect(&state_, &AppState::selectedColumnIDsChanged, this, &BoundPane::refresh);
    start();
}

// The same ID returns early without a refresh. Otherwise the existing controls can serve the new
// worksheet, because their callbacks read worksheetID_ when they run and do not capture its value.
void WorksheetInspector::setWorksheetID(const Uuid& worksheetID) {
    if (worksheetID == worksheetID_) return;
    worksheetID_ = worksheetID;
    refresh();
}

bool WorksheetInspector::isSelected(const Uuid& columnID) const {
    const auto& ids = state_.selectedColumnIDs();
    return std::find(ids.begin(), ids.end(), columnID) != ids.end();
}

// Joins everything that decides which widgets build() makes. Three columns without notes or
// operations give "3|", with notes "3|notes"; an operation then adds "|", its ID and its label. A
// new section or row kind that depends on the data needs a part here too.
QString WorksheetInspector::shape() const {
    const Worksheet sheet = state_.worksheetBinding(worksheetID_).get();
    // The rows follow the columns by position, so only their number shapes the form.
    QString s = QString::number(sheet.columns.size());
    s += sheet.notes.empty() ? QStringLiteral("|") : QStringLiteral("|notes");
    // The label belongs to the shape because build() sets it once and no refresh callback updates
    // it. The auto flag is left out, as its check box reads it again.
    for (const AnalysisOperation& op : state_.operations(worksheetID_))
        s += QStringLiteral("|") + QString::fromStdString(op.id.string()) + state_.operationLabel(op);
    return s;
}

// Points each row at the column now in its position, so a reordering of columns needs no new
// widgets.
void WorksheetInspector::refreshRows() {
    const Worksheet sheet = state_.worksheetBinding(worksheetID_).get();
    // Both sizes are checked, since the worksheet may have gained or lost columns since the rows
    // were built.
    for (std::size_t i = 0; i < rows_.size() && i < sheet.columns.size(); ++i) {
        ColumnRow* r = rows_[i];
        // The row takes its new column first, as the next line asks for the selection by the row's
        // column ID.
        r->retarget(worksheetID_, sheet.columns[i].id);
        r->refresh(isSelected(r->columnID()));
    }
}

void WorksheetInspector::build(QVBoxLayout* column, Lang) {
    const Worksheet sheet = state_.worksheetBinding(worksheetID_).get();
    // Reads the worksheet, edits the copy and sets it as a whole. The lambda holds only this, so
    // the name field's callback can keep a copy of it after build() has returned.
    auto changeSheet = [this](auto edit) {
        const auto binding = state_.worksheetBinding(worksheetID_);
        Worksheet w = binding.get();
        edit(w);
        binding.set(w);
    };

    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Worksheet"), &form));
    auto* name =
        fields_.text([this] { return QString::fromStdString(state_.worksheetBinding(worksheetID_).get().name); },
                     [changeSheet](const QString& t) { changeSheet([&](Worksheet& w) { w.name = t.toStdString(); }); });
    name->setObjectName(QStringLiteral("name"));
    form->addRow(loc("Name"), name);
    auto* buttons = new QWidget;
    auto* row = new WrapRow(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton(loc("Add Column"));
    add->setObjectName(QStringLiteral("addColumn"));
    connect(add, &QPushButton::clicked, this, [this] { state_.addColumn(worksheetID_, ColumnRole::y); });
    auto* remove = new QPushButton(loc("Delete Selected Columns"));
    remove->setObjectName(QStringLiteral("deleteColumns"));
    connect(remove, &QPushButton::clicked, this, [this] { state_.deleteSelectedColumns(worksheetID_); });
    // With nothing selected the button is disabled. The connection made in the constructor lets
    // this follow each change of the selection.
    fields_.onRefresh([this, remove] { remove->setEnabled(!state_.selectedColumnIDs().empty()); });
    row->addWidget(add);
    row->addWidget(remove);
    form->addRow(buttons);

    auto* columns = new QGroupBox(loc("Columns"));
    columns->setObjectName(QStringLiteral("columns"));
    auto* list = new QVBoxLayout(columns);
    // Drops the pointers to rows of an earlier build without deleting the rows: the vector does
    // not own them, their parent widget does. Kept pointers would make refreshRows() address the
    // wrong widgets.
    rows_.clear();
    for (const Column& c : sheet.columns) {
        auto* r = new ColumnRow(state_, worksheetID_, c.id, isSelected(c.id));
        list->addWidget(r);
        // Rows are stored in column order, which refreshRows() relies on when it pairs them by
        // index.
        rows_.push_back(r);
    }
    fields_.onRefresh([this] { refreshRows(); });
    column->addWidget(columns);

    const auto operations = state_.operations(worksheetID_);
    if (!operations.empty()) {
        auto* recalc = new QGroupBox(loc("Recalculate"));
        recalc->setObjectName(QStringLiteral("recalculate"));
        auto* entries = new QVBoxLayout(recalc);
        for (const AnalysisOperation& op : operations) {
            // The callbacks keep the ID and not the operation, because op refers into a local list
            // that is gone after build().
            const Uuid id = op.id;
            auto* entry = new QWidget;
            entry->setObjectName(QStringLiteral("operation-") + QString::fromStdString(id.string()));
            auto* stack = new QVBoxLayout(entry);
            stack->setSpacing(4);
            stack->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(state_.operationLabel(op));
            label->setWordWrap(true);
            // Room for two lines of text and 2 pixels more: a line spacing of 15 gives 32 pixels.
            // A longer label is cut off there.
            label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
            stack->addWidget(label);
            auto* line = new QHBoxLayout;
            auto* autoBox = fields_.toggle(
                loc("Auto"),
                [this, id] {
                    // The flag is looked up in the current list at each read. An operation that
                    // has been removed in the meantime reads as not automatic.
                    for (const AnalysisOperation& o : state_.operations(worksheetID_))
                        if (o.id == id) return o.isAuto;
                    return false;
                },
                [this, id](bool on) { state_.setOperationAuto(id, on); });
            autoBox->setObjectName(QStringLiteral("operationAuto"));
            line->addWidget(autoBox);
            line->addStretch(1);
            auto* now = new QPushButton(loc("Recalculate Now"));
            now->setObjectName(QStringLiteral("recalculateNow"));
            connect(now, &QPushButton::clicked, this, [this, id] { state_.recalculateOperation(id); });
            line->addWidget(now);
            auto* trash = makeIconButton(QStringLiteral("user-trash"), QStringLiteral("🗑"),
                                         loc("Stop tracking this operation (results stay)"));
            trash->setObjectName(QStringLiteral("removeOperation"));
            connect(trash, &QToolButton::clicked, this, [this, id] { state_.removeOperation(id); });
            line->addWidget(trash);
            stack->addLayout(line);
            entries->addWidget(entry);
        }
        column->addWidget(recalc);
    }

    // The section is left out for empty notes; shape() makes the same test, so notes that appear
    // or vanish change the form.
    if (!sheet.notes.empty()) {
        auto* header = new QGroupBox(loc("File Header"));
        header->setObjectName(QStringLiteral("fileHeader"));
        auto* box = new QVBoxLayout(header);
        auto* notes = new QLabel;
        notes->setObjectName(QStringLiteral("notes"));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(mono.pointSizeF() * 0.85);
        notes->setFont(mono);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Without this, QLabel would guess the format, and notes that contain tags could be shown
        // as rich text instead of as written.
        notes->setTextFormat(Qt::PlainText);
        notes->setWordWrap(true);
        // At most twelve lines show; the rest is cut off, as the label is selectable for copying.
        notes->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 12 + 2);
        notes->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        fields_.onRefresh([this, notes] {
            const QString text = QString::fromStdString(state_.worksheetBinding(worksheetID_).get().notes);
            // A refresh for another reason, such as a new column selection, leaves the label
            // untouched.
            if (notes->text() != text) notes->setText(text);
        });
        box->addWidget(notes);
        column->addWidget(header);
    }

    column->addWidget(
        makeCaption(loc("Tip: a Y column is plotted against the nearest X column on its left; a yErr "
                        "column right after it becomes error bars.")));
    // Takes up the spare height, so the sections stay together at the top of the pane.
    column->addStretch(1);
}

}  // namespace lumetrax
