// The plot editor's sections and their field bindings.
#include "app/inspectors/PlotEditor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

// Builds the form that edits one curve, choosing its groups of controls from the plot's kind.
// build() lays the groups out from a snapshot of the plot, but the controls' getters read the plot
// again through current(), and their setters go through change(), which copies the plot, edits one
// part and writes the whole back. The graph and plot ids are thus the link to the model, and no
// edited copy is kept between changes. shape() sums up in a string the facts that decide which
// controls build() creates, so the two must be kept in step: a new condition in build() on the
// plot or its worksheet needs a matching part in shape().
bool among(PlotKind kind, std::initializer_list<PlotKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

PlotEditor::PlotEditor(AppState& state, Uuid graphID, Uuid plotID, bool useY2, QWidget* parent)
    : BoundPane(state, parent), graphID_(graphID), plotID_(plotID), useY2_(useY2) {
    setObjectName(QStringLiteral("plotEditor"));
    // Must come last: shape() and build() read the ids and useY2_, which are set by now. Virtual
    // calls made from here reach this class's overrides, which they would not do from the base
    // class's own constructor.
    start();
}

// Returns a copy by value, so a caller can edit it freely and nothing reaches the project until
// write() is called.
PlotSpec PlotEditor::current() const {
    return state_.plotBinding(graphID_, plotID_).get();
}

// Replaces the plot as a whole. A caller must start from a fresh current(), because writing an
// older copy would undo whatever had changed since it was taken.
void PlotEditor::write(const PlotSpec& plot) {
    state_.plotBinding(graphID_, plotID_).set(plot);
}

// Follows the worksheet's column order, which fixes the positions that the fill picker uses as
// tags. The plot's own Y column is left out, since a curve filled down to itself would enclose no
// area. The list is empty both when the worksheet is not found and when it has no other Y column;
// shape() and build() look the worksheet up themselves to tell these apart.
std::vector<std::pair<Uuid, QString>> PlotEditor::fillTargets(const PlotSpec& plot) const {
    std::vector<std::pair<Uuid, QString>> out;
    const Worksheet* sheet = state_.project().worksheet(plot.worksheetID);
    if (!sheet) return out;
    for (const Column& c : sheet->columns) {
        if (c.role != ColumnRole::y || c.id == plot.yColumnID) continue;
        const std::string& name = c.displayName();
        // The label joins the short name, two spaces and the display name with its rich text
        // markup reduced to plain text, since a picker entry is a plain string.
        out.emplace_back(c.id, QString::fromStdString(c.shortName + "  " + RichText::plain(name)));
    }
    return out;
}

// Two plots with the same string need the same controls. useY2_ is left out because it is fixed
// when the pane is constructed, and values such as colour or line width are left out because they
// alter what a control shows, not which controls exist.
QString PlotEditor::shape() const {
    const PlotSpec plot = current();
    QString s = QString::number(static_cast<int>(plot.kind));
    // The condition groups as (zMin or zMax) ? "r" : "a", so one set bound is enough for "r". This
    // is the same test that decides whether the From and To fields are built.
    if (plot.kind == PlotKind::heatmap) s += plot.zMin || plot.zMax ? QStringLiteral("r") : QStringLiteral("a");
    if (plot.kind == PlotKind::area) {
        // The dash marks a missing worksheet, for which build() leaves out the fill picker.
        // Without it, that case would look the same as a worksheet with no column to offer, where
        // the picker still appears with its zero entry.
        if (!state_.project().worksheet(plot.worksheetID)) s += QStringLiteral("-");
        // Both id and label go in, so that adding, removing, reordering or renaming a candidate
        // column changes the string. The picker's entries and tags are fixed when it is built and
        // would otherwise go stale.
        for (const auto& [id, label] : fillTargets(plot)) s += QString::fromStdString(id.string()) + label;
    }
    return s;
}

// The snapshot `plot` serves only to choose the kinds on offer; the controls do not capture it, as
// they outlive this call.
void PlotEditor::addCurveSection(QVBoxLayout* column, const PlotSpec& plot) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Curve"), &form));
    form->addRow(
        loc("Legend Name"),
        named(fields_.text([this] { return QString::fromStdString(current().legendName); },
                           [this](const QString& t) { change([&](PlotSpec& p) { p.legendName = t.toStdString(); }); }),
              "legendName"));
    std::vector<std::pair<QString, int>> kinds;
    // Only kinds compatible with the present one are offered. Each entry carries the enum's number
    // as its tag, which the setter casts back. Choosing another kind also changes the first part
    // of shape(), because the kind decides which sections follow.
    for (PlotKind k : Titles::compatibleKinds(plot.kind))
        kinds.emplace_back(L10n::text(Titles::titleKey(k), lang()), static_cast<int>(k));
    form->addRow(loc("Plot Type"), named(fields_.picker(
                                             kinds, [this] { return static_cast<int>(current().kind); },
                                             [this](int k) { change([&](PlotSpec& p) { p.kind = PlotKind(k); }); }),
                                         "plotType"));
    form->addRow(loc("Color"),
                 named(fields_.color([this] { return current().color; },
                                     [this](const RGBAColor& c) { change([&](PlotSpec& p) { p.color = c; }); }),
                       "color"));
    // Without a second Y axis the toggle is left out, but the stored onRightAxis is not touched.
    if (useY2_)
        form->addRow(named(fields_.toggle(
                               loc("Use Right Y Axis"), [this] { return current().onRightAxis; },
                               [this](bool on) { change([&](PlotSpec& p) { p.onRightAxis = on; }); }),
                           "rightAxis"));
    form->addRow(loc("Y Offset (for stacked spectra)"),
                 named(fields_.number([this] { return current().offsetY; },
                                      [this](double v) { change([&](PlotSpec& p) { p.offsetY = v; }); }),
                       "offsetY"));
    form->addRow(loc("X Offset (for waterfall plots)"),
                 named(fields_.number([this] { return current().offsetX.value_or(0); },
                                      [this](double v) {
                                          change([&](PlotSpec& p) {
                                              // Zero is stored as no offset, so a plot whose
                                              // offset is typed back to 0 equals one that never
                                              // had any. For example, 2.5 is stored as 2.5, while
                                              // 0 clears the field and the getter's value_or(0)
                                              // still shows 0.
                                              if (v == 0)
                                                  p.offsetX.reset();
                                              else
                                                  p.offsetX = v;
                                          });
                                      }),
                       "offsetX"));
}

// Shared by the heatmap and 3D sections. It adds a row to a form the caller has already created.
void PlotEditor::addColorMapPicker(QFormLayout* form) {
    static const std::pair<const char*, ColorMap> maps[] = {
        {"Viridis", ColorMap::viridis},         {"Inferno", ColorMap::inferno}, {"Plasma", ColorMap::plasma},
        {"Blue–White–Red", ColorMap::coolwarm}, {"Rainbow", ColorMap::rainbow}, {"Grayscale", ColorMap::grayscale}};
    std::vector<std::pair<QString, int>> entries;
    // The static table holds the untranslated keys; they are translated on each call, so a form
    // built after a language change gets the new names.
    for (const auto& [key, map] : maps) entries.emplace_back(loc(key), static_cast<int>(map));
    // Reads through resolvedColorMap() but writes colorMap, so the picker shows the map in effect
    // and a choice stores that map explicitly.
    form->addRow(loc("Colors"), named(fields_.picker(
                                          entries, [this] { return static_cast<int>(current().resolvedColorMap()); },
                                          [this](int m) { change([&](PlotSpec& p) { p.colorMap = ColorMap(m); }); }),
                                      "colorMap"));
}

void PlotEditor::addColorMapSection(QVBoxLayout* column) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Color Map"), &form));
    addColorMapPicker(form);
    // The range counts as automatic only when both bounds are unset. Switching it off stores 0 and
    // 1, the same values the From and To fields fall back to.
    form->addRow(named(fields_.toggle(
                           loc("Automatic color range"),
                           [this] {
                               const PlotSpec p = current();
                               return !p.zMin && !p.zMax;
                           },
                           [this](bool on) {
                               // Two writes, From first, as the range's two fields
                               // would make them; they merge into one undo step.
                               change([&](PlotSpec& p) {
                                   if (on)
                                       p.zMin.reset();
                                   else
                                       p.zMin = 0;
                               });
                               // change() reads the plot afresh, so this second write keeps the
                               // zMin just written. Switching off goes from unset/unset to 0/unset
                               // and then 0/1.
                               change([&](PlotSpec& p) {
                                   if (on)
                                       p.zMax.reset();
                                   else
                                       p.zMax = 1;
                               });
                           }),
                       "autoColorRange"));
    const PlotSpec plot = current();
    // Uses the same test as the "r" in shape(). If just one bound is set, both fields appear and
    // the other shows its fallback, 0 or 1, without storing it.
    if (plot.zMin || plot.zMax) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        // The nested layout's own margins would indent the two fields and make this row taller
        // than its neighbours.
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(loc("From")));
        h->addWidget(named(fields_.number([this] { return current().zMin.value_or(0); },
                                          [this](double v) { change([&](PlotSpec& p) { p.zMin = v; }); }),
                           "zMin"));
        h->addWidget(new QLabel(loc("To")));
        h->addWidget(named(fields_.number([this] { return current().zMax.value_or(1); },
                                          [this](double v) { change([&](PlotSpec& p) { p.zMax = v; }); }),
                           "zMax"));
        form->addRow(row);
    }
    const QString word = loc("Contour lines");
    // Zero means no contour lines and is stored as an unset field. The getter clamps into the
    // stepper's range, so a stored 50 is shown as 30 but stays 50 in the plot until the user
    // steps. The clamp is done on the 64-bit integer, before the conversion to double.
    form->addRow(named(
        fields_.stepper(
            0, 30, 1, [word](double v) { return Stepper::labelText(word, std::to_string(static_cast<long long>(v))); },
            [this] { return double(std::clamp<std::int64_t>(current().contourLevels.value_or(0), 0, 30)); },
            [this](double v) {
                change([&](PlotSpec& p) {
                    const auto n = static_cast<std::int64_t>(v);
                    if (n == 0)
                        p.contourLevels.reset();
                    else
                        p.contourLevels = n;
                });
            }),
        "contourLines"));
    // The fallback "Intensity" appears only while the title is unset. Clearing the text stores an
    // empty string, which counts as set, so the field then stays empty and does not return to the
    // fallback.
    form->addRow(
        loc("Color bar title"),
        named(
            fields_.text([this] { return QString::fromStdString(current().colorBarTitle.value_or("Intensity")); },
                         [this](const QString& t) { change([&](PlotSpec& p) { p.colorBarTitle = t.toStdString(); }); }),
            "colorBarTitle"));
    form->addRow(makeCaption(
        loc("Each Y column is one scan. Its position on the Y axis is the first number in the column's long name or "
            "comment (e.g. 300 K, 5 min); otherwise 1, 2, 3…")));
}

// The section adapts to the kind: surfaces gain the mesh toggle and 3D scatters the drop lines
// toggle. colorByZ and meshLines are read through PlotSpec's methods, which supply the state while
// nothing is stored, whereas drop lines fall back to off right here.
void PlotEditor::add3DSection(QVBoxLayout* column, const PlotSpec& plot) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("3D Colors"), &form));
    // Only the wording depends on the kind; both texts label the same colorByZ setting.
    const char* byZ = plot.kind == PlotKind::waterfall3D ? "Color each curve from the color map" : "Color by Z value";
    form->addRow(named(fields_.toggle(
                           loc(byZ), [this] { return current().colorsByZ(); },
                           [this](bool on) { change([&](PlotSpec& p) { p.colorByZ = on; }); }),
                       "colorByZ"));
    addColorMapPicker(form);
    if (plot.kind == PlotKind::surface3D)
        form->addRow(named(fields_.toggle(
                               loc("Mesh lines"), [this] { return current().showsMeshLines(); },
                               [this](bool on) { change([&](PlotSpec& p) { p.meshLines = on; }); }),
                           "meshLines"));
    if (plot.kind == PlotKind::scatter3D)
        form->addRow(named(fields_.toggle(
                               loc("Drop lines to the floor"), [this] { return current().dropLines.value_or(false); },
                               [this](bool on) { change([&](PlotSpec& p) { p.dropLines = on; }); }),
                           "dropLines"));
    form->addRow(
        makeCaption(loc("Drag in the graph to rotate it. The Z range and view angles are on the Page panel.")));
}

void PlotEditor::build(QVBoxLayout* column, Lang) {
    const PlotSpec plot = current();
    const PlotKind kind = plot.kind;
    QFormLayout* form = nullptr;
    // Rows go into whatever `form` points to at the time of the call, so makeSection() must run
    // first; before that the pointer is null. This lambda may capture by reference because it is
    // used only within build(), but the getter and setter inside it outlive the call and so copy
    // `field` and `standard`. `standard` is what an unset field shows. Moving the slider stores a
    // value even when it equals the standard; nothing here unsets the field again.
    auto slider = [&](const char* label, const char* name, double lo, double hi, std::optional<double> PlotSpec::*field,
                      double standard) {
        form->addRow(loc(label),
                     named(fields_.slider(
                               lo, hi, [this, field, standard] { return (current().*field).value_or(standard); },
                               [this, field](double v) { change([&](PlotSpec& p) { p.*field = v; }); }),
                           name));
    };

    addCurveSection(column, plot);
    if (kind == PlotKind::area) {
        column->addWidget(makeSection(loc("Fill"), &form));
        slider("Opacity", "fillOpacity", 0.05, 1.0, &PlotSpec::fillOpacity, PlotSpec::standardFillOpacity);
    }
    if (among(kind, {PlotKind::column, PlotKind::stackedColumn})) {
        column->addWidget(makeSection(loc("Bars"), &form));
        // Bars and boxes share the barWidth field but not its standard: unset, it shows 0.7 here
        // and 0.5 for box and violin plots. A stored width carries over when the kind changes.
        slider("Bar width", "barWidth", 0.1, 1.0, &PlotSpec::barWidth, 0.7);
    }
    if (among(kind, {PlotKind::box, PlotKind::violin})) {
        column->addWidget(makeSection(loc(kind == PlotKind::violin ? "Violin Plot" : "Box Plot"), &form));
        form->addRow(named(fields_.toggle(
                               loc("Show data points"), [this] { return current().showPoints.value_or(false); },
                               [this](bool on) { change([&](PlotSpec& p) { p.showPoints = on; }); }),
                           "showPoints"));
        slider("Box width", "barWidth", 0.1, 0.95, &PlotSpec::barWidth, 0.5);
        form->addRow(makeCaption(
            loc("Box: quartiles; line: median; square: mean; whiskers: 1.5 × IQR (Tukey); circles: outliers.")));
    }
    if (kind == PlotKind::pie) {
        column->addWidget(makeSection(loc("Pie / Doughnut"), &form));
        slider("Hole size (doughnut)", "innerRadius", 0, 0.8, &PlotSpec::innerRadius, 0);
    }
    // Uses the same showPoints field as the box and violin toggle, so a stored choice survives a
    // change between these kinds.
    if (among(kind, {PlotKind::polar, PlotKind::ternary, PlotKind::radar})) {
        column->addWidget(makeSection(loc("Markers"), &form));
        form->addRow(named(fields_.toggle(
                               loc("Show symbols"),
                               [this] {
                                   const PlotSpec p = current();
                                   // With nothing stored, symbols count as on for ternary plots
                                   // and off for polar and radar ones. An explicit choice
                                   // overrides this for all three.
                                   return p.showPoints.value_or(p.kind == PlotKind::ternary);
                               },
                               [this](bool on) { change([&](PlotSpec& p) { p.showPoints = on; }); }),
                           "showSymbols"));
    }
    // Depends on the worksheet being found, the condition that shape() marks with a dash.
    if (kind == PlotKind::area && state_.project().worksheet(plot.worksheetID)) {
        column->addWidget(makeSection(loc("Fill"), &form));
        const auto targets = fillTargets(plot);
        std::vector<std::pair<QString, int>> entries{{loc("Zero / axis"), 0}};
        // Tags are positions shifted by one, since 0 stands for the zero line: targets[0] has tag
        // 1, targets[1] has tag 2. Column ids cannot serve as tags because a tag is an int.
        for (std::size_t i = 0; i < targets.size(); ++i) entries.emplace_back(targets[i].second, int(i) + 1);
        form->addRow(loc("Fill down to"),
                     named(fields_.picker(
                               entries,
                               [this, targets] {
                                   const auto stored = current().fillToColumnID;
                                   if (!stored) return 0;
                                   for (std::size_t i = 0; i < targets.size(); ++i)
                                       if (targets[i].first == *stored) return int(i) + 1;
                                   return -1;  // named no offered column: shown as no entry, kept as stored
                               },
                               [this, targets](int tag) {
                                   // Reverses the shift: tag 2 stores the id of targets[1]. The
                                   // index is not checked, so the tag has to be one of those in
                                   // `entries`; the getter's -1 is for display only.
                                   change([&](PlotSpec& p) {
                                       if (tag == 0)
                                           p.fillToColumnID.reset();
                                       else
                                           p.fillToColumnID = targets[std::size_t(tag - 1)].first;
                                   });
                               }),
                           "fillTo"));
    }
    if (kind == PlotKind::heatmap) addColorMapSection(column);
    if (is3D(kind)) add3DSection(column, plot);
    // The kinds in this list and in the symbol list overlap: a line with symbols gets both
    // sections, a 3D waterfall only this one, and a 3D scatter only the other.
    if (among(kind, {PlotKind::line, PlotKind::lineSymbol, PlotKind::waterfall3D})) {
        column->addWidget(makeSection(loc("Line"), &form));
        form->addRow(loc("Line Style"),
                     named(fields_.picker(
                               lineStyleEntries(), [this] { return static_cast<int>(current().lineStyle); },
                               [this](int s) { change([&](PlotSpec& p) { p.lineStyle = LineStyle(s); }); }),
                           "lineStyle"));
        // Translated once and copied into the label function, which runs again whenever the label
        // is needed. Values move in steps of 0.25, so the label asks for two decimals; the symbol
        // size below moves by 0.5 and needs only one.
        const QString word = loc("Line Width");
        form->addRow(
            named(fields_.stepper(
                      0.25, 10, 0.25,
                      [word](double v) { return Stepper::labelText(word, CFormat::f(v, 2), QStringLiteral(" pt")); },
                      [this] { return current().lineWidth; },
                      [this](double v) { change([&](PlotSpec& p) { p.lineWidth = v; }); }),
                  "lineWidth"));
    }
    if (among(kind,
              {PlotKind::scatter, PlotKind::lineSymbol, PlotKind::scatter3D, PlotKind::bubble, PlotKind::radar})) {
        column->addWidget(makeSection(loc("Symbol"), &form));
        static const std::pair<const char*, SymbolShape> shapes[] = {{"Circle", SymbolShape::circle},
                                                                     {"Square", SymbolShape::square},
                                                                     {"Triangle Up", SymbolShape::triangleUp},
                                                                     {"Triangle Down", SymbolShape::triangleDown},
                                                                     {"Diamond", SymbolShape::diamond},
                                                                     {"Cross", SymbolShape::cross},
                                                                     {"Plus", SymbolShape::plus}};
        std::vector<std::pair<QString, int>> entries;
        // The tag is the shape's enum number, not its position in the table, so the table can be
        // reordered without changing which shape a stored plot shows.
        for (const auto& [key, shape] : shapes) entries.emplace_back(loc(key), static_cast<int>(shape));
        form->addRow(loc("Shape"),
                     named(fields_.picker(
                               entries, [this] { return static_cast<int>(current().symbol); },
                               [this](int s) { change([&](PlotSpec& p) { p.symbol = SymbolShape(s); }); }),
                           "shape"));
        const QString word = loc("Size");
        form->addRow(
            named(fields_.stepper(
                      1, 30, 0.5,
                      [word](double v) { return Stepper::labelText(word, CFormat::f(v, 1), QStringLiteral(" pt")); },
                      [this] { return current().symbolSize; },
                      [this](double v) { change([&](PlotSpec& p) { p.symbolSize = v; }); }),
                  "symbolSize"));
        form->addRow(named(fields_.toggle(
                               loc("Filled"), [this] { return current().symbolFilled; },
                               [this](bool on) { change([&](PlotSpec& p) { p.symbolFilled = on; }); }),
                           "filled"));
    }
    auto* remove = named(new QPushButton(loc("Remove Curve from Graph")), "removeCurve");
    remove->setStyleSheet(QStringLiteral("QPushButton { color: #c0392b; }"));
    // Removal goes straight to the state and not through change(), which can only replace a plot.
    // Passing `this` as context makes Qt drop the connection when the pane is destroyed.
    connect(remove, &QPushButton::clicked, this, [this] { state_.deletePlot(graphID_, plotID_); });
    column->addWidget(remove);
    // The stretch has to come last: it takes up the spare height, so the sections stay together at
    // the top.
    column->addStretch(1);
}

}  // namespace lumetrax
