// The layout inspector's form, the section "Multi-Panel Figure" and the grid page's "Panels".
#include "app/inspectors/LayoutInspector.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/inspectors/InspectorControls.hpp"
#include "app/inspectors/WrapRow.hpp"
#include "app/state/AppState.hpp"
#include "app/state/JournalPreset.hpp"
#include "app/state/ScopedFlag.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

LayoutInspector::LayoutInspector(AppState& state, Uuid layoutID, QWidget* parent)
    : QScrollArea(parent), state_(state), layoutID_(layoutID) {
    setObjectName(QStringLiteral("layoutInspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The form follows the column's width; long rows wrap instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&state_, &AppState::projectChanged, this, [this] {
        if (!typingName_) rebuild();
    });
    connect(&state_, &AppState::languageChanged, this, &LayoutInspector::rebuild);
    connect(&state_, &AppState::selectedLayoutCellChanged, this, &LayoutInspector::rebuild);
    rebuild();
}

std::int64_t LayoutInspector::shownCount(std::int64_t count) {
    return std::clamp<std::int64_t>(count, 0, FigureLayout::maxGridSize);
}

FigureLayout LayoutInspector::withJournalWidth(FigureLayout layout, double widthCM) {
    const double w0 = std::max(layout.widthCM, 0.1);
    const double h0 = layout.heightCM;
    layout.widthCM = widthCM;
    layout.heightCM = std::round(widthCM * (h0 / w0) * 10) / 10;
    if (layout.items) {
        const double k = widthCM / w0;
        for (LayoutItem& item : *layout.items) {
            item.x *= k;
            item.y *= k;
            item.width *= k;
            item.height *= k;
        }
    }
    return layout;
}

FigureLayout LayoutInspector::current() const {
    return state_.layoutBinding(layoutID_).get();
}

void LayoutInspector::write(const FigureLayout& layout) {
    state_.layoutBinding(layoutID_).set(layout);
}

void LayoutInspector::rebuild() {
    // The field that has the focus gets it back in the new form, so that Tab from one number
    // field to the next survives the rebuild that the first one's write causes.
    QString focused;
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) focused = f->objectName();
    QWidget* form = buildForm();
    // A control of the old form may be emitting the signal that led here: it goes once control is
    // back in the event loop.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    setWidget(form);
    if (!focused.isEmpty())
        if (auto* again = form->findChild<QWidget*>(focused)) again->setFocus();
}

QWidget* LayoutInspector::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("layoutForm"));
    auto* column = new QVBoxLayout(form);
    const FigureLayout layout = current();
    const Lang lang = state_.language().resolved();
    const bool freeform = layout.isFreeform();
    addFigureSection(column, layout, freeform, lang);
    if (freeform)
        addFreeformSections(column, layout, lang);
    else
        addPanelsSection(column, layout, lang);
    column->addStretch(1);
    return form;
}

void LayoutInspector::setGridCount(bool rows, double value) {
    change([&](FigureLayout& l) {
        // A count out of range in a stored layout is first taken as shown.
        l.rows = shownCount(l.rows);
        l.columns = shownCount(l.columns);
        (rows ? l.rows : l.columns) = static_cast<std::int64_t>(value);
        l.normalize();
    });
}

void LayoutInspector::addFigureSection(QVBoxLayout* form, const FigureLayout& layout, bool freeform, Lang lang) {
    auto* box = new QGroupBox(L10n::text("Multi-Panel Figure", lang));
    box->setObjectName(QStringLiteral("figureSection"));
    auto* rows = new QFormLayout(box);
    rows->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addWidget(box);

    // 1. Name, written as typed.
    auto* name = new QLineEdit(QString::fromStdString(layout.name));
    name->setObjectName(QStringLiteral("name"));
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
        ScopedFlag typing(typingName_);
        change([&](FigureLayout& l) { l.name = text.toStdString(); });
    });
    rows->addRow(L10n::text("Name", lang), name);

    // 2. Arrangement, through the conversion actions.
    auto* arrangement = new QWidget;
    auto* segments = new WrapRow(arrangement);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto* grid = new QPushButton(L10n::text("Grid", lang));
    auto* freeButton = new QPushButton(L10n::text("Free (any size and position)", lang));
    grid->setObjectName(QStringLiteral("arrangementGrid"));
    freeButton->setObjectName(QStringLiteral("arrangementFree"));
    auto* group = new QButtonGroup(arrangement);
    for (QPushButton* b : {grid, freeButton}) {
        b->setCheckable(true);
        group->addButton(b);
        segments->addWidget(b);
    }
    (freeform ? freeButton : grid)->setChecked(true);
    connect(grid, &QPushButton::clicked, this, [this, freeform] {
        if (freeform) state_.convertLayoutToGrid(layoutID_);
    });
    connect(freeButton, &QPushButton::clicked, this, [this, freeform] {
        if (!freeform) state_.convertLayoutToFreeform(layoutID_);
    });
    rows->addRow(L10n::text("Arrangement", lang), arrangement);

    // 3, 4. Rows and columns (grid pages).
    if (!freeform) {
        const std::int64_t r = shownCount(layout.rows), c = shownCount(layout.columns);
        auto* rowStepper = new Stepper(L10n::text("Rows", lang) + ": " + QString::number(r), static_cast<double>(r), 1,
                                       6, 1, [this](double v) { setGridCount(true, v); });
        rowStepper->setObjectName(QStringLiteral("rows"));
        rows->addRow(rowStepper);
        auto* columnStepper =
            new Stepper(L10n::text("Columns", lang) + ": " + QString::number(c), static_cast<double>(c), 1, 6, 1,
                        [this](double v) { setGridCount(false, v); });
        columnStepper->setObjectName(QStringLiteral("columns"));
        rows->addRow(columnStepper);
    }

    // 5. Page size, written as entered; no limit here.
    auto* size = new QWidget;
    auto* sizeRow = new WrapRow(size);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    auto* width =
        new NumberField(layout.widthCM, [this](double v) { change([v](FigureLayout& l) { l.widthCM = v; }); });
    auto* height =
        new NumberField(layout.heightCM, [this](double v) { change([v](FigureLayout& l) { l.heightCM = v; }); });
    width->setObjectName(QStringLiteral("width"));
    height->setObjectName(QStringLiteral("height"));
    // Each label stays with its field when the row wraps.
    auto pair = [](QWidget* label, QWidget* field) {
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label);
        line->addWidget(field, 1);
        return holder;
    };
    sizeRow->addWidget(pair(new QLabel(L10n::text("Width (cm)", lang)), width));
    sizeRow->addWidget(pair(new QLabel(L10n::text("Height (cm)", lang)), height));
    rows->addRow(size);

    // 6. Journal width.
    auto* journal = new QToolButton;
    journal->setObjectName(QStringLiteral("journalWidth"));
    journal->setText(L10n::text("Journal Width", lang));
    journal->setPopupMode(QToolButton::InstantPopup);
    auto* journalMenu = new QMenu(journal);
    for (const JournalPreset& preset : JournalPreset::all()) {
        const QString title = QString::fromStdString(preset.publisher) + QStringLiteral(" · ") +
                              L10n::text(QString::fromStdString(preset.columnKey), lang) + QStringLiteral(" · ") +
                              QString::fromStdString(CFormat::format("%g", preset.widthCM)) + QStringLiteral(" cm");
        const double presetWidth = preset.widthCM;
        journalMenu->addAction(title, this, [this, presetWidth] { write(withJournalWidth(current(), presetWidth)); });
    }
    journal->setMenu(journalMenu);
    rows->addRow(journal);

    // 7. Font size of every panel.
    auto* font = new Stepper(
        L10n::text("Font size (all panels)", lang) + ": " +
            QString::fromStdString(CFormat::format("%.1f", layout.fontSize)) + QStringLiteral(" pt"),
        layout.fontSize, 5, 24, 0.5, [this](double v) { change([v](FigureLayout& l) { l.fontSize = v; }); });
    font->setObjectName(QStringLiteral("fontSize"));
    rows->addRow(font);

    // 8. Linked X axes; off is stored as no value, so the file leaves the key out.
    auto* link = new QCheckBox(L10n::text("Link X axes (stacked panels)", lang));
    link->setObjectName(QStringLiteral("linkX"));
    link->setChecked(layout.linkX.value_or(false));
    connect(link, &QCheckBox::toggled, this, [this](bool on) {
        change([on](FigureLayout& l) {
            if (on)
                l.linkX = true;
            else
                l.linkX.reset();
        });
    });
    rows->addRow(link);

    // 9. Spacing (grid pages).
    if (!freeform) {
        auto* spacing = new Stepper(
            L10n::text("Spacing", lang) + ": " + QString::fromStdString(CFormat::format("%.1f", layout.spacingCM)) +
                QStringLiteral(" cm"),
            layout.spacingCM, 0, 3, 0.1, [this](double v) { change([v](FigureLayout& l) { l.spacingCM = v; }); });
        spacing->setObjectName(QStringLiteral("spacing"));
        rows->addRow(spacing);
    }

    // 10. Panel letters, titled by their first three letters.
    auto* labels = makePicker();
    labels->setObjectName(QStringLiteral("panelLabels"));
    for (PanelLabelStyle style :
         {PanelLabelStyle::parenLower, PanelLabelStyle::lower, PanelLabelStyle::upper, PanelLabelStyle::none}) {
        const QString title = style == PanelLabelStyle::none
                                  ? L10n::text("None", lang)
                                  : QString::fromStdString(panelLabel(style, 0) + " " + panelLabel(style, 1) + " " +
                                                           panelLabel(style, 2));
        labels->addItem(title, static_cast<int>(style));
    }
    labels->setCurrentIndex(labels->findData(static_cast<int>(layout.labelStyle)));
    connect(labels, &QComboBox::activated, this, [this, labels](int index) {
        const auto style = static_cast<PanelLabelStyle>(labels->itemData(index).toInt());
        change([style](FigureLayout& l) { l.labelStyle = style; });
    });
    rows->addRow(L10n::text("Panel Labels", lang), labels);
}

void LayoutInspector::addPanelsSection(QVBoxLayout* form, const FigureLayout& layout, Lang lang) {
    auto* box = new QGroupBox(L10n::text("Panels", lang));
    box->setObjectName(QStringLiteral("panelsSection"));
    auto* rows = new QFormLayout(box);
    rows->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addWidget(box);
    const Project& project = state_.project();
    // Cells are numbered over the columns as the page draws them; a stored list longer than any
    // grid can show gets no more pickers than the largest grid has cells.
    const std::int64_t columns = std::max<std::int64_t>(shownCount(layout.columns), 1);
    const std::size_t shown =
        std::min(layout.panels.size(), static_cast<std::size_t>(FigureLayout::maxGridSize * FigureLayout::maxGridSize));
    for (std::size_t i = 0; i < shown; ++i) {
        const auto cell = static_cast<std::int64_t>(i);
        auto* picker = makePicker();
        picker->setObjectName(QStringLiteral("cell%1").arg(i));
        picker->addItem(L10n::text("(empty)", lang), QString());
        for (const Graph& graph : project.graphs)
            picker->addItem(pickerText(QString::fromStdString(graph.name)), QString::fromStdString(graph.id.string()));
        const auto& panel = layout.panels[i];
        // A graph no longer in the project shows no option until one is chosen.
        picker->setCurrentIndex(panel ? picker->findData(QString::fromStdString(panel->string())) : 0);
        connect(picker, &QComboBox::activated, this, [this, picker, i](int index) {
            const QString data = picker->itemData(index).toString();
            std::optional<Uuid> graphID;
            if (!data.isEmpty()) graphID = Uuid::parse(data.toStdString());
            change([&](FigureLayout& l) {
                if (i < l.panels.size()) l.panels[i] = graphID;
            });
        });
        const QString label =
            L10n::format(L10n::text("Row %d, Column %d", lang), {cell / columns + 1, cell % columns + 1});
        rows->addRow(label, picker);
    }
    auto* caption = new QLabel(L10n::text(
        "Double-click a panel to edit that graph. Panels use one font size so the figure looks consistent.", lang));
    caption->setObjectName(QStringLiteral("panelsCaption"));
    caption->setWordWrap(true);
    caption->setForegroundRole(QPalette::PlaceholderText);
    rows->addRow(caption);
}

}  // namespace lumetrax
