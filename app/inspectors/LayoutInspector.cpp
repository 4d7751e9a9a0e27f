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
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/inspectors/InspectorControls.hpp"
#include "app/inspectors/WrapRow.hpp"
#include "app/state/AppState.hpp"
#include "app/state/JournalPreset.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

// The form's layout holds two swappable sections, figure_ above lower_, with a stretch below them.
// The constructor builds neither itself: the closing rebuild() makes both, and later signals reach
// the form through refresh(), which decides whether new values are enough or a section must be
// built again.
LayoutInspector::LayoutInspector(AppState& state, Uuid layoutID, QWidget* parent)
    : QScrollArea(parent), state_(state), layoutID_(layoutID), form_(new QWidget), column_(new QVBoxLayout(form_)) {
    setObjectName(QStringLiteral("layoutInspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The form follows the column's width; long rows wrap instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_->setObjectName(QStringLiteral("layoutForm"));
    // The stretch stays the last item, because replaceSection() inserts the sections at indexes 0
    // and 1, in front of it. It takes up spare height, so short sections stay at the top.
    column_->addStretch(1);
    setWidget(form_);
    connect(&state_, &AppState::projectChanged, this, &LayoutInspector::refresh);
    // Labels and menu titles are fixed text once built, so a new language needs new widgets, not
    // just new values.
    connect(&state_, &AppState::languageChanged, this, &LayoutInspector::rebuild);
    connect(&state_, &AppState::selectedLayoutCellChanged, this, &LayoutInspector::refresh);
    rebuild();
}

// Brings a stored count into 0 … maxGridSize, so that a stored -2 counts as 0. The steppers, the
// cell labels, the shape key and setGridCount() all go through it and so agree on the same number.
std::int64_t LayoutInspector::shownCount(std::int64_t count) {
    return std::clamp<std::int64_t>(count, 0, FigureLayout::maxGridSize);
}

// Scales the page to a new width with its proportions kept, working on its own copy of the layout.
// An 18 × 13 cm page taken to 8.5 cm gets the height 8.5 × 13 / 18 = 6.139, rounded to 6.1, and an
// item at x = 9 moves to 4.25.
FigureLayout LayoutInspector::withJournalWidth(FigureLayout layout, double widthCM) {
    // Both old measures are read before the width is overwritten, since the ratio needs them. The
    // floor of 0.1 keeps a stored width of zero or less from being a divisor or turning the scale
    // negative.
    const double w0 = std::max(layout.widthCM, 0.1);
    const double h0 = layout.heightCM;
    layout.widthCM = widthCM;
    layout.heightCM = std::round(widthCM * (h0 / w0) * 10) / 10;
    if (layout.items) {
        // Items use the exact factor on both axes, so their own proportions hold. Only the page
        // height is rounded, so it can differ from the scaled items by up to 0.05 cm.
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

// Reads the layout through the binding at each call. The controls' closures call this instead of
// keeping the layout they were built from, which would go stale with the next edit.
FigureLayout LayoutInspector::current() const {
    return state_.layoutBinding(layoutID_).get();
}

void LayoutInspector::write(const FigureLayout& layout) {
    state_.layoutBinding(layoutID_).set(layout);
}

// A key for what decides which widgets the upper section has: the arrangement and the language. A
// free page in the language numbered 0 gives "1|0". Values such as the name or width stay out of
// it, because they can be filled into existing controls.
QString LayoutInspector::figureShape() const {
    return QStringLiteral("%1|%2").arg(current().isFreeform()).arg(static_cast<int>(state_.language().resolved()));
}

// The same kind of key for the lower section. A grid page with 4 panels in 2 columns and language
// number 0 gives "0|0|grid|4|2|", followed by "id=name|" for each graph. Whatever alters the
// number, labels or entries of the controls must be part of it, or refresh() would keep outdated
// widgets.
QString LayoutInspector::lowerShape() const {
    const FigureLayout layout = current();
    const Project& project = state_.project();
    QString s = QStringLiteral("%1|%2|")
                    .arg(figureShape())
                    .arg(layout.isFreeform() ? QStringLiteral("free") : QStringLiteral("grid"));
    if (layout.isFreeform()) {
        // On a free page the selected cell is part of the key, so selecting another item builds
        // the lower section anew. No selection counts as -1, which is distinct from cell 0.
        const std::optional<std::int64_t> selected = state_.selectedLayoutCell();
        s += QStringLiteral("%1|%2|").arg(layout.items ? layout.items->size() : 0).arg(selected.value_or(-1));
    } else {
        // The panel count sets how many pickers there are and the column count sets their labels.
        // The graph chosen in a cell is left out, since it is only a value that the picker's
        // refresher sets.
        s += QStringLiteral("%1|%2|").arg(layout.panels.size()).arg(shownCount(layout.columns));
    }
    // The graphs to choose from.
    for (const Graph& graph : project.graphs)
        s += QString::fromStdString(graph.id.string()) + QLatin1Char('=') + QString::fromStdString(graph.name) +
             QLatin1Char('|');
    return s;
}

// Does the least work that brings the form up to date: everything is rebuilt when the upper key
// differs, only the lower section when its own key does, and otherwise just the values are filled
// in. Typing a name therefore leaves the field being typed in alive.
void LayoutInspector::refresh() {
    if (figureShape() != figureShape_) {
        rebuild();
        return;
    }
    if (lowerShape() != lowerShape_) {
        // The refreshers hold plain pointers to the old controls, so they are dropped before those
        // controls go. Building the new section registers new ones.
        lowerFields_.clear();
        // Stored before the swap, so that a refresh arriving during it finds the key current and
        // does not start a second build.
        lowerShape_ = lowerShape();
        const FigureLayout layout = current();
        replaceSection(lower_, buildLowerSections(layout, layout.isFreeform(), state_.language().resolved()));
    }
    figureFields_.refresh();
    lowerFields_.refresh();
}

void LayoutInspector::rebuild() {
    figureFields_.clear();
    lowerFields_.clear();
    figureShape_ = figureShape();
    lowerShape_ = lowerShape();
    const FigureLayout layout = current();
    const Lang lang = state_.language().resolved();
    const bool freeform = layout.isFreeform();
    // The figure section goes first: on the first build, the place of the lower one is worked out
    // from the index of figure_.
    replaceSection(figure_, buildFigureSection(layout, freeform, lang));
    replaceSection(lower_, buildLowerSections(layout, freeform, lang));
    // The controls are made largely without their values; these two calls fill them in from the
    // document.
    figureFields_.refresh();
    lowerFields_.refresh();
}

// Takes the member pointer by reference, both to store the new widget in it and to tell by its
// address which of the two sections is meant. A null pointer means the first build.
void LayoutInspector::replaceSection(QWidget*& section, QWidget* built) {
    // The field that has the focus gets it back in the new section, so that Tab from one number
    // field to the next survives the rebuild that the first one's write causes.
    QString focused;
    // Noted before the old section is hidden, which takes the focus away. The match is by object
    // name, so a control keeps the focus only if it has a name and the new section has a control
    // with the same one.
    if (QWidget* f = QApplication::focusWidget(); f && section && section->isAncestorOf(f)) focused = f->objectName();
    // An existing section hands its index on to its successor. On the first build the figure
    // section goes to 0 and the lower one directly after it.
    const int at = section ? column_->indexOf(section) : (&section == &figure_ ? 0 : column_->indexOf(figure_) + 1);
    if (section) {
        // A control of the old section may be emitting the signal that led here: it goes once
        // control is back in the event loop. It leaves the form at once, so that the form never
        // holds both.
        column_->removeWidget(section);
        section->hide();
        section->setParent(nullptr);
        section->deleteLater();
    }
    section = built;
    column_->insertWidget(at, section);
    // Shown and laid out now, not when the event loop gets to it: the form is never laid out
    // without the section, so that what lies around it keeps its place.
    section->show();
    column_->activate();
    if (!focused.isEmpty())
        if (auto* again = section->findChild<QWidget*>(focused)) again->setFocus();
}

// Wraps whatever the arrangement needs in one widget, so that replaceSection() can swap it as a
// unit.
QWidget* LayoutInspector::buildLowerSections(const FigureLayout& layout, bool freeform, Lang lang) {
    auto* lower = new QWidget;
    auto* column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    if (freeform)
        addFreeformSections(column, layout, lang);
    else
        addPanelsSection(column, layout, lang);
    return lower;
}

// Shared by the row and column steppers; `rows` picks the count that is set. The other count is
// also written back as shown, so one step cleans up both.
void LayoutInspector::setGridCount(bool rows, double value) {
    change([&](FigureLayout& l) {
        // A count out of range in a stored layout is first taken as shown.
        l.rows = shownCount(l.rows);
        l.columns = shownCount(l.columns);
        (rows ? l.rows : l.columns) = static_cast<std::int64_t>(value);
        // Comes last, when both counts are final, so that it works on the new grid and not on a
        // half-changed one.
        l.normalize();
    });
}

// Builds the controls for one arrangement and one language. Capturing `freeform` by value is sound
// because a change of arrangement alters figureShape() and so replaces the whole section.
QWidget* LayoutInspector::buildFigureSection(const FigureLayout& layout, bool freeform, Lang lang) {
    auto* box = new QGroupBox(L10n::text("Multi-Panel Figure", lang));
    box->setObjectName(QStringLiteral("figureSection"));
    auto* rows = new QFormLayout(box);
    rows->setRowWrapPolicy(QFormLayout::WrapLongRows);

    // 1. Name, written as typed.
    auto* name = figureFields_.text(
        [this] { return QString::fromStdString(current().name); },
        [this](const QString& text) { change([&](FigureLayout& l) { l.name = text.toStdString(); }); });
    name->setObjectName(QStringLiteral("name"));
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
    // Connected to clicked, which setChecked() does not emit, so marking the current arrangement
    // above converts nothing. A click on the arrangement already in use does nothing either.
    connect(grid, &QPushButton::clicked, this, [this, freeform] {
        if (freeform) state_.convertLayoutToGrid(layoutID_);
    });
    connect(freeButton, &QPushButton::clicked, this, [this, freeform] {
        if (!freeform) state_.convertLayoutToFreeform(layoutID_);
    });
    rows->addRow(L10n::text("Arrangement", lang), arrangement);

    // 3, 4. Rows and columns (grid pages).
    if (!freeform) {
        // The outer lambda may capture by reference because it runs only within this block. The
        // inner ones live as long as the stepper and so hold copies of the word and the flag.
        const auto gridStepper = [&](const char* word, bool ofRows) {
            const QString shown = L10n::text(word, lang) + QStringLiteral(": ");
            return figureFields_.stepper(
                1, 6, 1, [shown](double v) { return shown + QString::number(v); },
                [this, ofRows] {
                    const FigureLayout l = current();
                    return static_cast<double>(shownCount(ofRows ? l.rows : l.columns));
                },
                [this, ofRows](double v) { setGridCount(ofRows, v); });
        };
        auto* rowStepper = gridStepper("Rows", true);
        rowStepper->setObjectName(QStringLiteral("rows"));
        rows->addRow(rowStepper);
        auto* columnStepper = gridStepper("Columns", false);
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
    // Both fields are filled from a single read of the layout. The blockers last until the end of
    // the lambda and keep the fields' signals from passing for edits.
    figureFields_.onRefresh([this, width, height] {
        const FigureLayout l = current();
        const QSignalBlocker quietWidth(width), quietHeight(height);
        width->setValue(l.widthCM);
        height->setValue(l.heightCM);
    });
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
        // "%g" drops trailing zeros, so a width of 9.0 reads "9 cm" and 8.5 reads "8.5 cm".
        const QString title = QString::fromStdString(preset.publisher) + QStringLiteral(" · ") +
                              L10n::text(QString::fromStdString(preset.columnKey), lang) + QStringLiteral(" · ") +
                              QString::fromStdString(CFormat::format("%g", preset.widthCM)) + QStringLiteral(" cm");
        const double presetWidth = preset.widthCM;
        // Scales the page as it is when the entry is chosen, not as it was when the menu was
        // built. Presets therefore build on each other: 18 × 13 cm taken to 8.5 and back to 18
        // ends at a height of 12.9, because of the rounding in between.
        journalMenu->addAction(title, this, [this, presetWidth] { write(withJournalWidth(current(), presetWidth)); });
    }
    journal->setMenu(journalMenu);
    rows->addRow(journal);

    // 7. Font size of every panel.
    const QString fontWord = L10n::text("Font size (all panels)", lang) + QStringLiteral(": ");
    auto* font = figureFields_.stepper(
        5, 24, 0.5,
        [fontWord](double v) {
            return fontWord + QString::fromStdString(CFormat::format("%.1f", v)) + QStringLiteral(" pt");
        },
        [this] { return current().fontSize; }, [this](double v) { change([v](FigureLayout& l) { l.fontSize = v; }); });
    font->setObjectName(QStringLiteral("fontSize"));
    rows->addRow(font);

    // 8. Linked X axes; off is stored as no value, so the file leaves the key out.
    auto* link = new QCheckBox(L10n::text("Link X axes (stacked panels)", lang));
    link->setObjectName(QStringLiteral("linkX"));
    connect(link, &QCheckBox::toggled, this, [this](bool on) {
        change([on](FigureLayout& l) {
            if (on)
                l.linkX = true;
            else
                l.linkX.reset();
        });
    });
    figureFields_.onRefresh([this, link] {
        // setChecked() emits toggled when the state changes, and the connection above would write
        // that back to the document.
        const QSignalBlocker quiet(link);
        link->setChecked(current().linkX.value_or(false));
    });
    rows->addRow(link);

    // 9. Spacing (grid pages).
    if (!freeform) {
        const QString spacingWord = L10n::text("Spacing", lang) + QStringLiteral(": ");
        // One decimal matches the step of 0.1 and hides binary remainders: 0.30000000000000004
        // shows as "0.3 cm".
        auto* spacing = figureFields_.stepper(
            0, 3, 0.1,
            [spacingWord](double v) {
                return spacingWord + QString::fromStdString(CFormat::format("%.1f", v)) + QStringLiteral(" cm");
            },
            [this] { return current().spacingCM; },
            [this](double v) { change([v](FigureLayout& l) { l.spacingCM = v; }); });
        spacing->setObjectName(QStringLiteral("spacing"));
        rows->addRow(spacing);
    }

    // 10. Panel letters, titled by their first three letters.
    std::vector<std::pair<QString, int>> styles;
    // The list fixes the order of the entries. Each carries its enum value as the tag, so the
    // order here can change without affecting what is stored.
    for (PanelLabelStyle style :
         {PanelLabelStyle::parenLower, PanelLabelStyle::lower, PanelLabelStyle::upper, PanelLabelStyle::none}) {
        const QString title = style == PanelLabelStyle::none
                                  ? L10n::text("None", lang)
                                  : QString::fromStdString(panelLabel(style, 0) + " " + panelLabel(style, 1) + " " +
                                                           panelLabel(style, 2));
        styles.emplace_back(title, static_cast<int>(style));
    }
    auto* labels = figureFields_.picker(
        std::move(styles), [this] { return static_cast<int>(current().labelStyle); },
        [this](int tag) {
            const auto style = static_cast<PanelLabelStyle>(tag);
            change([style](FigureLayout& l) { l.labelStyle = style; });
        });
    labels->setObjectName(QStringLiteral("panelLabels"));
    rows->addRow(L10n::text("Panel Labels", lang), labels);
    return box;
}

// Gives each stored panel a picker whose index in layout.panels is captured by its closures. The
// lower key includes the panel count, so a list of another length gets new pickers.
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
        // The empty entry must stay at index 0 with empty data: the refresher selects index 0 for
        // a cell without a graph, and the handler below reads empty data as no graph.
        picker->addItem(L10n::text("(empty)", lang), QString());
        for (const Graph& graph : project.graphs)
            picker->addItem(pickerText(QString::fromStdString(graph.name)), QString::fromStdString(graph.id.string()));
        // A graph no longer in the project shows no option until one is chosen.
        lowerFields_.onRefresh([this, picker, i] {
            const FigureLayout l = current();
            // The index is checked against the layout just read, not the one the picker was built
            // from, so a list that has become shorter counts as an empty cell.
            const std::optional<Uuid> panel = i < l.panels.size() ? l.panels[i] : std::nullopt;
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(panel ? picker->findData(QString::fromStdString(panel->string())) : 0);
        });
        // activated comes only from a choice by the user, unlike currentIndexChanged, which a
        // refresh could also set off.
        connect(picker, &QComboBox::activated, this, [this, picker, i](int index) {
            const QString data = picker->itemData(index).toString();
            std::optional<Uuid> graphID;
            if (!data.isEmpty()) graphID = Uuid::parse(data.toStdString());
            change([&](FigureLayout& l) {
                if (i < l.panels.size()) l.panels[i] = graphID;
            });
        });
        // Cells run along the rows. With 3 columns, cell 4 is in row 4 / 3 + 1 = 2 and column 4 %
        // 3 + 1 = 2. The lower bound of 1 on `columns` prevents a division by zero.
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
