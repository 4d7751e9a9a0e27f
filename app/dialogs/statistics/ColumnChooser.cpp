// The worksheet-and-columns checklist.
#include "app/dialogs/statistics/ColumnChooser.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QFormLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Treats worksheetID_ and chosen_ as the truth and the check boxes as a picture of them. A click
// goes through tick(), which updates chosen_ and then sets the boxes from it; a new worksheet or a
// project change rebuilds the boxes and restores their ticks from the same list. Signals go out
// after the list and the boxes agree, so a listener can read both at once.
ColumnChooser::ColumnChooser(AppState& state, int maxCount, QWidget* parent)
    : QWidget(parent), state_(state), maxCount_(maxCount) {
    setObjectName(QStringLiteral("columnChooser"));
    auto* rows = new QFormLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    picker_ = new WorksheetPicker(state_, this);
    rows->addRow(L10n::text(QStringLiteral("Worksheet"), state_.language().resolved()), picker_);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("tickList"));
    list_->setWidgetResizable(true);
    list_->setBackgroundRole(QPalette::Base);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rows->addRow(list_);

    connect(picker_, &WorksheetPicker::worksheetPicked, this, [this] { changeWorksheet(picker_->worksheetID()); });
    connect(&state_, &AppState::projectChanged, this, &ColumnChooser::rebuildTickList);
    rebuildTickList();
}

void ColumnChooser::setWorksheetID(std::optional<Uuid> id) {
    if (id == worksheetID_) return;
    picker_->setWorksheetID(id);
    changeWorksheet(std::move(id));
}

void ColumnChooser::changeWorksheet(std::optional<Uuid> id) {
    // The user's pick arrives here without passing setWorksheetID(), so the test is repeated:
    // picking the same worksheet again keeps the ticks.
    if (id == worksheetID_) return;
    worksheetID_ = std::move(id);
    // Noted before the list is cleared, since afterwards it would be empty in either case;
    // chosenChanged() is sent only when ticks were really lost.
    const bool empties = onScreen_ && !chosen_.empty();
    if (onScreen_) chosen_.clear();
    rebuildTickList();
    emit worksheetIDChanged();
    if (empties) emit chosenChanged();
}

void ColumnChooser::setChosen(std::vector<Uuid> ids) {
    // The comparison includes the order, so going from A, B to B, A counts as a change and is
    // announced.
    if (ids == chosen_) return;
    chosen_ = std::move(ids);
    showTicks();
    emit chosenChanged();
}

void ColumnChooser::setMaxCount(int count) {
    maxCount_ = count;
}

void ColumnChooser::tick(const Uuid& columnID, bool on) {
    const bool present = std::find(chosen_.begin(), chosen_.end(), columnID) != chosen_.end();
    bool changed = false;
    // With a limit of 2 and A, B chosen, ticking C is refused. Unticking A leaves B, and ticking C
    // then gives B, C.
    if (on && !present && static_cast<int>(chosen_.size()) < maxCount_) {
        chosen_.push_back(columnID);
        changed = true;
    } else if (!on && present) {
        // A list preset by the owner may hold the same id twice; erasing just one would leave the
        // box ticked after the click.
        std::erase(chosen_, columnID);
        changed = true;
    }
    // A refused tick leaves its box unticked again.
    showTicks();
    if (changed) emit chosenChanged();
}

std::vector<Uuid> ColumnChooser::listedColumns() const {
    std::vector<Uuid> out;
    out.reserve(boxes_.size());
    for (const auto& [id, box] : boxes_) out.push_back(id);
    return out;
}

QCheckBox* ColumnChooser::tickBox(const Uuid& columnID) const {
    for (const auto& [id, box] : boxes_)
        if (id == columnID) return box;
    return nullptr;
}

bool ColumnChooser::showsTickList() const {
    return WorksheetChoices::offeredWorksheet(state_.project(), worksheetID_) != nullptr;
}

void ColumnChooser::showEvent(QShowEvent* event) {
    // Never set back, so a chooser that is hidden later still drops its ticks when the worksheet
    // changes.
    onScreen_ = true;
    QWidget::showEvent(event);
}

void ColumnChooser::rebuildTickList() {
    picker_->setWorksheetID(worksheetID_);
    // The old boxes are deleted with their container further down, so their pointers must not stay
    // in the list.
    boxes_.clear();
    const Worksheet* sheet = WorksheetChoices::offeredWorksheet(state_.project(), worksheetID_);
    list_->setVisible(sheet != nullptr);
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    if (sheet) {
        for (const Column* column : WorksheetChoices::numericColumns(*sheet)) {
            auto* box = new QCheckBox(WorksheetChoices::tickLabel(*column), rows);
            box->setObjectName(QStringLiteral("column:") + QString::fromStdString(column->id.string()));
            // The click handler keeps the id by value, because the column belongs to the project
            // and may be gone by the time of the click.
            const Uuid id = column->id;
            // clicked() is sent for the user's clicks and not for setChecked(), so showTicks()
            // cannot lead back into tick().
            connect(box, &QCheckBox::clicked, this, [this, id](bool on) { tick(id, on); });
            layout->addWidget(box);
            boxes_.emplace_back(id, box);
        }
    }
    // The stretch takes up the spare height and keeps a short list of boxes at the top.
    layout->addStretch(1);
    list_->setWidget(rows);  // the previous rows go with their widget
    // The new boxes start unticked, so their state has to be set from chosen_.
    showTicks();
}

void ColumnChooser::showTicks() {
    for (const auto& [id, box] : boxes_) {
        // Keeps toggled() from reaching anyone connected to the box while it is only being brought
        // in line.
        const QSignalBlocker quiet(box);
        box->setChecked(std::find(chosen_.begin(), chosen_.end(), id) != chosen_.end());
    }
}

}  // namespace lumetrax
