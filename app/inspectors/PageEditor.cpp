// The page editor's sections.
#include "app/inspectors/PageEditor.hpp"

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

#include "app/inspectors/InsetRow.hpp"
#include "app/inspectors/View3DEditor.hpp"
#include "app/inspectors/WrapRow.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/GraphStyle.hpp"

namespace lumetrax {

namespace {

// A row of widgets without margins, continued on the next line in a narrow column.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    return WrapRow::of(widgets);
}

// The menu starts empty and belongs to the button, which deletes it. Callers fill it either once,
// as for the journal presets, or each time it is about to show, as for templates and insets.
QToolButton* menuButton(const QString& text, const char* name) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromUtf8(name));
    button->setText(text);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

// A label and its number field, kept together when their row wraps. The field asks for room for
// a page dimension ("29.7 cm"), not for a line edit's usual seventeen characters, so that width
// and height share one line in the column at its default width in every language.
class LabelledField : public QWidget {
public:
    // Takes over the field: it becomes a child of this widget and is deleted with it. The caller
    // must keep no other owner for it.
    LabelledField(const QString& text, QLineEdit* field) : label_(new QLabel(text, this)), field_(field) {
        field_->setParent(this);
        label_->setBuddy(field_);
        // The minimum is measured in the field's own font, so it grows with the font: the width of
        // seven characters plus 12 pixels for the frame and padding.
        field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QStringLiteral("888.888")) + 12);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(spacing);
        row->addWidget(label_);
        row->addWidget(field_, 1);
        // The widget may grow sideways but not in height. The field has the stretch factor, so it
        // takes the extra width while the label keeps its size.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Reports the field's minimum width instead of its usual, wider hint. With a label of 60 and a
    // field minimum of 62 pixels the hint is 60 + 6 + 62 = 128, and a wrapping row can use that to
    // fit two of these on a line.
    QSize sizeHint() const override {
        return {label_->sizeHint().width() + spacing + field_->minimumWidth(), QWidget::sizeHint().height()};
    }

private:
    // Used by both the layout and sizeHint, which must agree or the hint would be too small or too
    // large.
    static constexpr int spacing = 6;
    QLabel* label_;
    QLineEdit* field_;
};

// True as soon as one plot is of a 3D kind, and false for a graph without plots. shape() and
// build() both ask this, so the shape text changes exactly when the 3D editor has to appear or go.
bool has3DPlot(const Graph& graph) {
    return std::any_of(graph.plots.begin(), graph.plots.end(), [](const PlotSpec& p) { return is3D(p.kind); });
}

}  // namespace

PageEditor::PageEditor(AppState& state, Uuid graphID, QWidget* parent) : BoundPane(state, parent), graphID_(graphID) {
    setObjectName(QStringLiteral("pageEditor"));
    // The paste button follows the format clipboard.
    connect(&state_, &AppState::copiedFormatChanged, this, &BoundPane::refresh);
    // Called here and not in the base constructor: by now graphID_ is set, and calls to functions
    // that PageEditor overrides reach PageEditor.
    start();
}

// The position in this array serves as the picker's tag in addFontSection. Graphs store the name
// itself, so reordering the array does not change the font of an existing graph.
const std::array<const char*, 8>& PageEditor::fontNames() {
    static const std::array<const char*, 8> names{"Helvetica", "Arial",       "Times New Roman", "Avenir Next",
                                                  "Palatino",  "PingFang SC", "Hiragino Sans",   "Songti SC"};
    return names;
}

// Only the column key is translated; the publisher stays as it is. "%g" drops trailing zeros, so a
// width of 9.0 reads "9 cm" and 8.5 reads "8.5 cm".
QString PageEditor::presetLabel(const JournalPreset& preset, Lang lang) {
    return QString::fromStdString(preset.publisher) + QStringLiteral(" · ") +
           L10n::text(QString::fromStdString(preset.columnKey), lang) + QStringLiteral(" · ") +
           QString::fromStdString(CFormat::format("%g cm", preset.widthCM));
}

// Always one decimal, so that whole and half sizes look alike: 8 gives "8.0" and 8.5 gives "8.5".
QString PageEditor::sizeLabel(const QString& word, double size) {
    return Stepper::labelText(word, CFormat::format("%.1f", size), QStringLiteral(" pt"));
}

// Works on a copy and writes nothing itself. Choosing a transform makes a new TopAxis, so a title
// entered for the previous one is not carried over; no transform removes the axis.
Graph PageEditor::withTopAxis(Graph graph, std::optional<AxisTransform> transform) {
    if (transform)
        graph.topAxis = TopAxis(*transform);
    else
        graph.topAxis.reset();
    return graph;
}

// Creates the list for the first inset, then appends. The inset gets a random id of its own beside
// the id of the graph it shows, so the same graph can be added twice and shape() still tells the
// two apart.
Graph PageEditor::withInset(Graph graph, const Uuid& insetGraph) {
    if (!graph.insets) graph.insets.emplace();
    graph.insets->emplace_back(Uuid::random(), insetGraph, 0.55, 0.05, 0.42, 0.42);
    return graph;
}

// Returns a copy: changing it has no effect on the document until it is written back.
Graph PageEditor::current() const {
    return state_.graphBinding(graphID_).get();
}

// Replaces the whole graph, so the value passed must come from a fresh current(); an older copy
// would undo changes made in between.
void PageEditor::write(const Graph& graph) {
    state_.graphBinding(graphID_).set(graph);
}

// Hands the current graph to the preset and stores the result in a single write.
void PageEditor::applyPreset(const JournalPreset& preset) {
    const auto binding = state_.graphBinding(graphID_);
    binding.set(preset.applied(binding.get()));
}

// Searches the library by id when the menu entry is chosen, and does nothing if the template is no
// longer there.
void PageEditor::applyTemplate(const Uuid& templateID) {
    for (const GraphTemplate& t : state_.templates().templates())
        if (t.id == templateID) {
            // The loop must end right after the write, which is why a return follows: `t` refers
            // into the library's list and is not used again.
            const auto binding = state_.graphBinding(graphID_);
            binding.set(GraphStyle::apply(t.graph, binding.get(), true));
            return;
        }
}

// Puts the whole graph on the format clipboard. Which parts count as format is settled later, by
// GraphStyle::apply when pasting.
void PageEditor::copyFormat() {
    state_.setCopiedFormat(current());
}

void PageEditor::pasteFormat() {
    // Copied before the write: the write may change the clipboard's observers, never the graph
    // being pasted.
    const std::optional<Graph> source = state_.copiedFormat();
    // An empty clipboard makes this a no-op, so the method does not depend on the button being
    // disabled.
    if (!source) return;
    const auto binding = state_.graphBinding(graphID_);
    // The same call as in applyTemplate, with the copied graph as the source of the style and this
    // graph as the one that receives it.
    binding.set(GraphStyle::apply(*source, binding.get(), true));
}

void PageEditor::addInset(const Uuid& insetGraph) {
    const auto binding = state_.graphBinding(graphID_);
    binding.set(withInset(binding.get(), insetGraph));
}

// Describes which controls build() makes, not their values. A 2D graph without a top axis and with
// insets a and b gives "2d||a|b"; a 3D graph with a top axis and no insets gives "3d|top". Ids are
// used rather than a count, because removing one inset and adding another keeps the count but
// needs other rows.
QString PageEditor::shape() const {
    const Graph graph = current();
    QString s = has3DPlot(graph) ? QStringLiteral("3d") : QStringLiteral("2d");
    s += graph.topAxis ? QStringLiteral("|top") : QStringLiteral("|");
    if (graph.insets)
        for (const Inset& inset : *graph.insets) s += QStringLiteral("|") + QString::fromStdString(inset.id.string());
    return s;
}

// The graph read here decides only which controls exist. Their values come from the getters given
// to fields_, which read the graph anew each time.
void PageEditor::build(QVBoxLayout* column, Lang) {
    const Graph graph = current();
    addPageSection(column);
    addFontSection(column);
    if (has3DPlot(graph)) column->addWidget(new View3DEditor(state_, graphID_));
    addTemplateSection(column);
    addAxesSection(column, graph);
    addInsetsSection(column, graph);
    addAnnotationsSection(column);
}

void PageEditor::addPageSection(QVBoxLayout* column) {
    QFormLayout* form = nullptr;
    // makeSection sets `form` through the pointer it is given, so no row can be added before this
    // call.
    column->addWidget(makeSection(loc("Page"), &form));
    form->addRow(loc("Name"),
                 named(fields_.text([this] { return QString::fromStdString(current().name); },
                                    [this](const QString& t) { change([&t](Graph& g) { g.name = t.toStdString(); }); }),
                       "name"));
    // Width and height are written separately; changing one leaves the other alone, unlike a
    // journal preset, which sets both.
    auto* width = named(fields_.number([this] { return current().widthCM; },
                                       [this](double v) { change([v](Graph& g) { g.widthCM = v; }); }),
                        "widthCM");
    auto* height = named(fields_.number([this] { return current().heightCM; },
                                        [this](double v) { change([v](Graph& g) { g.heightCM = v; }); }),
                         "heightCM");
    form->addRow(row({new LabelledField(loc("Width (cm)"), width), new LabelledField(loc("Height (cm)"), height)}));

    auto* presets = menuButton(loc("Journal Preset"), "journalPreset");
    for (const JournalPreset& preset : JournalPreset::all()) {
        QAction* item = presets->menu()->addAction(presetLabel(preset, lang()));
        item->setData(QString::fromStdString(preset.id));
        // The preset is captured by value because the action outlives the loop. The id stored with
        // setData is not read here; the handler uses its own copy.
        connect(item, &QAction::triggered, this, [this, preset] { applyPreset(preset); });
    }
    form->addRow(presets);
    form->addRow(
        makeCaption(loc("Presets set the final printed width, Arial 8 pt text, 1 pt lines, and a 4:3 "
                        "height. Export at 600–1200 dpi.")));
}

void PageEditor::addFontSection(QVBoxLayout* column) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Font"), &form));
    std::vector<std::pair<QString, int>> entries;
    // The tag of each entry is its index in fontNames(), and the getter and setter below translate
    // between that index and the stored name.
    for (std::size_t i = 0; i < fontNames().size(); ++i)
        entries.emplace_back(QString::fromUtf8(fontNames()[i]), static_cast<int>(i));
    form->addRow(loc("Font"), named(fields_.picker(
                                        entries,
                                        [this] {
                                            // Finds the tag of the stored font: "Arial" gives 1. A
                                            // name that is not in the list gives -1, so that no
                                            // listed font is reported in its place.
                                            const auto& names = fontNames();
                                            const std::string font = current().fontName;
                                            for (std::size_t i = 0; i < names.size(); ++i)
                                                if (font == names[i]) return static_cast<int>(i);
                                            return -1;
                                        },
                                        [this](int i) {
                                            // The check comes before the conversion to an unsigned
                                            // index; -1 would otherwise turn into a huge one.
                                            if (i < 0 || i >= static_cast<int>(fontNames().size())) return;
                                            change([i](Graph& g) { g.fontName = fontNames()[std::size_t(i)]; });
                                        }),
                                    "fontName"));
    // The translated word is fetched once and copied into the label function, which runs again
    // whenever the label is made.
    const QString word = loc("Size");
    form->addRow(
        named(fields_.stepper(
                  6, 36, 0.5, [word](double v) { return sizeLabel(word, v); }, [this] { return current().fontSize; },
                  [this](double v) { change([v](Graph& g) { g.fontSize = v; }); }),
              "fontSize"));
}

void PageEditor::addTemplateSection(QVBoxLayout* column) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Template"), &form));
    auto* save = named(new QPushButton(loc("Save as Template…")), "saveTemplate");
    // Nothing is saved here: the button only raises a request in the state.
    connect(save, &QPushButton::clicked, this, [this] { state_.setSaveTemplateRequest(true); });
    auto* apply = menuButton(loc("Apply Template"), "applyTemplate");
    // The menu lists the library as it is when opened.
    QMenu* templates = apply->menu();
    // Runs before each opening, so templates added, renamed or deleted since the form was built
    // show up without building it again.
    connect(templates, &QMenu::aboutToShow, this, [this, templates] {
        // Without this, every opening would append the whole list once more.
        templates->clear();
        const auto& all = state_.templates().templates();
        if (all.empty()) {
            // A disabled entry tells the user why there is nothing to choose, and it cannot be
            // triggered.
            templates->addAction(loc("No templates yet"))->setEnabled(false);
            return;
        }
        for (const GraphTemplate& t : all) {
            QAction* item = templates->addAction(QString::fromStdString(t.name));
            // Only the id is kept, since `t` refers into a list that may change while the menu is
            // open; applyTemplate looks the template up again.
            const Uuid id = t.id;
            connect(item, &QAction::triggered, this, [this, id] { applyTemplate(id); });
        }
    });
    form->addRow(row({save, apply}));

    auto* copy = named(new QPushButton(loc("Copy Format")), "copyFormat");
    connect(copy, &QPushButton::clicked, this, &PageEditor::copyFormat);
    auto* paste = named(new QPushButton(loc("Paste Format")), "pasteFormat");
    connect(paste, &QPushButton::clicked, this, &PageEditor::pasteFormat);
    // Works together with the connection in the constructor: a change of the copied format
    // refreshes the pane, and this callback then switches the button on or off.
    fields_.onRefresh([this, paste] { paste->setEnabled(state_.copiedFormat().has_value()); });
    form->addRow(row({copy, paste}));
}

// `graph` is used only to decide whether the title row exists; the controls read the current graph
// themselves.
void PageEditor::addAxesSection(QVBoxLayout* column, const Graph& graph) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Axes"), &form));
    form->addRow(named(fields_.toggle(
                           loc("Right Y Axis (Double-Y)"), [this] { return current().useY2; },
                           [this](bool on) { change([on](Graph& g) { g.useY2 = on; }); }),
                       "useY2"));
    form->addRow(
        named(fields_.toggle(
                  loc("Equal X and Y scale (1:1, for Nyquist plots)"), [this] { return current().isEqualAspect(); },
                  [this](bool on) {
                      // Off is stored as absent, so that a saved file carries no key.
                      change([on](Graph& g) {
                          if (on)
                              g.equalAspect = true;
                          else
                              g.equalAspect.reset();
                      });
                  }),
              "equalAspect"));
    // The texts are localization keys. They are translated in the loop below at each build, so the
    // table itself can be static and shared by all languages.
    static const std::pair<const char*, AxisTransform> transforms[] = {
        {"Same as bottom (mirror)", AxisTransform::same},
        {"Wavelength nm → energy eV", AxisTransform::nmToEV},
        {"Wavenumber cm⁻¹ → wavelength nm", AxisTransform::wavenumberToNm},
        {"Wavenumber cm⁻¹ → wavelength µm", AxisTransform::wavenumberToMicron},
        {"°C → K", AxisTransform::celsiusToKelvin},
        {"K → °C", AxisTransform::kelvinToCelsius},
        {"min → h", AxisTransform::minutesToHours}};
    // Shares the tag range with the AxisTransform values cast to int, so it must not equal any of
    // them.
    constexpr int none = -1;
    std::vector<std::pair<QString, int>> entries{{loc("None"), none}};
    for (const auto& [key, transform] : transforms) entries.emplace_back(loc(key), static_cast<int>(transform));
    form->addRow(loc("Top X axis"),
                 named(fields_.picker(
                           entries,
                           [this] {
                               // The graph is kept in a local so that the test and the access look
                               // at the same copy.
                               const Graph g = current();
                               return g.topAxis ? static_cast<int>(g.topAxis->transform) : none;
                           },
                           [this](int tag) {
                               // Turns the tag back into an optional transform. Choosing "None"
                               // gives an empty optional, withTopAxis removes the axis, and
                               // shape() changes from "|top" to "|".
                               const auto binding = state_.graphBinding(graphID_);
                               binding.set(withTopAxis(binding.get(),
                                                       tag == none ? std::nullopt : std::optional(AxisTransform(tag))));
                           }),
                       "topAxis"));
    // The title row exists only with a top axis. Since shape() records whether there is one,
    // adding or removing the axis calls for a new build, while switching between transforms does
    // not.
    if (!graph.topAxis) return;
    form->addRow(loc("Top axis title"), named(fields_.text(
                                                  [this] {
                                                      const Graph g = current();
                                                      // The getter can run after the axis has gone but
                                                      // before the row has, and then gives an empty text.
                                                      return g.topAxis ? QString::fromStdString(g.topAxis->title)
                                                                       : QString();
                                                  },
                                                  [this](const QString& t) {
                                                      // Goes through the binding directly so that it can
                                                      // leave without writing when the axis is missing.
                                                      const auto binding = state_.graphBinding(graphID_);
                                                      Graph g = binding.get();
                                                      // The top axis may have gone meanwhile: then there is nothing to
                                                      // title.
                                                      if (!g.topAxis) return;
                                                      g.topAxis->title = t.toStdString();
                                                      binding.set(g);
                                                  }),
                                              "topAxisTitle"));
}

// Makes one row for each inset the graph has now, followed by the button that adds another. A
// graph without an inset list counts as having none.
void PageEditor::addInsetsSection(QVBoxLayout* column, const Graph& graph) {
    auto* box = new QGroupBox(loc("Insets"));
    box->setObjectName(QStringLiteral("insets"));
    auto* list = new QVBoxLayout(box);
    const std::size_t count = graph.insets ? graph.insets->size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The row knows its inset by position. That holds as long as the list keeps its order, and
        // shape() contains the ids in order, so a reordered list gives a different shape.
        auto* r = new InsetRow(state_, graphID_, i, box);
        list->addWidget(r);
        // Keeps a plain pointer to the row, so the callback must not outlive it.
        fields_.onRefresh([r] { r->refresh(); });
    }
    auto* add = menuButton(loc("Add inset graph"), "addInset");
    QMenu* graphs = add->menu();
    connect(graphs, &QMenu::aboutToShow, this, [this, graphs] {
        graphs->clear();
        for (const Graph& g : state_.project().graphs) {
            // The graph being edited is left out, so it cannot be chosen as an inset of itself.
            if (g.id == graphID_) continue;
            QAction* item = graphs->addAction(QString::fromStdString(g.name));
            item->setData(QString::fromStdString(g.id.string()));
            const Uuid id = g.id;
            connect(item, &QAction::triggered, this, [this, id] { addInset(id); });
        }
    });
    // One of the project's graphs is this one, which the menu skips; with fewer than two there
    // would be nothing to offer.
    fields_.onRefresh([this, add] { add->setEnabled(state_.project().graphs.size() >= 2); });
    list->addWidget(add);
    list->addWidget(makeCaption(loc("An inset shows another graph (for example a zoomed region) inside this one.")));
    column->addWidget(box);
}

void PageEditor::addAnnotationsSection(QVBoxLayout* column) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Annotations"), &form));
    static const std::pair<const char*, AnnotationKind> kinds[] = {{"Text", AnnotationKind::text},
                                                                   {"Arrow", AnnotationKind::arrow},
                                                                   {"Vertical Line", AnnotationKind::verticalLine},
                                                                   {"Horizontal Line", AnnotationKind::horizontalLine}};
    auto* line = new QWidget;
    // Wraps the four buttons onto further lines when the column is too narrow for them side by
    // side.
    auto* h = new WrapRow(line);
    h->setContentsMargins(0, 0, 0, 0);
    for (const auto& [key, kind] : kinds) {
        auto* button = new QPushButton(loc(key));
        // The object name is built from the kind's own name, not from the translated label, so it
        // stays the same in every language. The kind's value is used as the index into the names.
        button->setObjectName(QStringLiteral("add-") + QString::fromStdString(std::string(
                                                           EnumStrings<AnnotationKind>::names[std::size_t(kind)])));
        // Copied out of the structured binding so that the lambda can capture it.
        const AnnotationKind k = kind;
        // Passes only the kind, not graphID_: the choice of the graph that receives the annotation
        // lies with the state.
        connect(button, &QPushButton::clicked, this, [this, k] { state_.addAnnotation(k); });
        h->addWidget(button);
    }
    form->addRow(line);
    form->addRow(
        makeCaption(loc("New annotations appear in the middle of the graph. Drag a text label with the mouse, "
                        "or set exact positions in the inspector.")));
}

}  // namespace lumetrax
