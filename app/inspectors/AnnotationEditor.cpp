// The annotation editor's two sections and its delete action.
#include "app/inspectors/AnnotationEditor.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/inspectors/RichTextHint.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

// Shows and edits one annotation of one graph, found again by its id at every read, so the pane
// holds no copy of it. build() makes the controls; their getters go through current() and their
// setters through change(), which reads the annotation, edits one field and passes it to write().
// Both write() and deleteAnnotation() take the whole graph from the binding and set it back. Only
// the annotation's kind makes up the shape, so edits to its fields refill the form and do not
// rebuild it.
AnnotationEditor::AnnotationEditor(AppState& state, Uuid graphID, Uuid annotationID, QWidget* parent)
    : BoundPane(state, parent), graphID_(graphID), annotationID_(annotationID) {
    setObjectName(QStringLiteral("annotationEditor"));
    // Comes last and in this class because start() calls shape() and build(), which are pure
    // virtual in the base and need both ids set.
    start();
}

Annotation AnnotationEditor::fresh() {
    return Annotation(Uuid::random(), AnnotationKind::text, 0, 0, 0, 0, "", RGBAColor::black, 1, LineStyle::solid, 1);
}

QString AnnotationEditor::sizeLabel(const QString& word, double fontScale) {
    const double percent = fontScale * 100;
    // Only a damaged project holds a scale whose percentage is no whole number in range.
    if (!std::isfinite(percent) || std::fabs(percent) > 9.0e18)
        return Stepper::labelText(word, "?", QStringLiteral(" %"));
    // The limit above keeps the value inside long long, whose maximum is about 9.22e18, as llround
    // gives no defined result beyond it. A scale of 0.125 makes 12.5 and is shown as 13.
    return Stepper::labelText(word, std::to_string(std::llround(percent)), QStringLiteral(" %"));
}

// Returns a copy of the first annotation with the pane's id. With no list or no match it falls
// back to fresh(), so the getters need no check of their own.
Annotation AnnotationEditor::current() const {
    const Graph graph = state_.graphBinding(graphID_).get();
    if (graph.annotations)
        for (const Annotation& a : *graph.annotations)
            if (a.id == annotationID_) return a;
    return fresh();
}

// Replaces the matching entry whole, id included, so the argument should come from current().
// Without a match the graph is set back unchanged and the edit is dropped.
void AnnotationEditor::write(const Annotation& annotation) {
    const auto binding = state_.graphBinding(graphID_);
    Graph graph = binding.get();
    if (graph.annotations)
        for (Annotation& a : *graph.annotations)
            if (a.id == annotationID_) {
                a = annotation;
                break;
            }
    binding.set(graph);
}

void AnnotationEditor::deleteAnnotation() {
    const auto binding = state_.graphBinding(graphID_);
    Graph graph = binding.get();
    if (graph.annotations) {
        std::erase_if(*graph.annotations, [&](const Annotation& a) { return a.id == annotationID_; });
        // A graph that loses its last annotation holds no list rather than an empty one.
        if (graph.annotations->empty()) graph.annotations.reset();
    }
    binding.set(graph);
    // The annotation this pane edits is gone from the graph, so the target moves to the page.
    state_.setGraphTarget(target::Page{});
}

// build() chooses its rows by kind alone. If rows come to depend on another field, that field must
// be added here, or a change of it would leave the old rows in place.
QString AnnotationEditor::shape() const {
    return QString::number(static_cast<int>(current().kind));
}

void AnnotationEditor::build(QVBoxLayout* column, Lang) {
    const Annotation annotation = current();
    const AnnotationKind kind = annotation.kind;
    // Indexed by the kind's number, so the order must follow the values of AnnotationKind.
    static const char* titles[] = {"Text", "Arrow", "Vertical Line", "Horizontal Line"};
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc(titles[static_cast<int>(kind)]), &form));
    form->addRow(
        loc(kind == AnnotationKind::text ? "Text" : "Label (optional)"),
        named(fields_.text([this] { return QString::fromStdString(current().text); },
                           [this](const QString& t) { change([&](Annotation& a) { a.text = t.toStdString(); }); }),
              "text"));
    form->addRow(new RichTextHint(state_));

    using Field = double Annotation::*;
    // The member pointer is captured by value because the callbacks outlive build(). The inner
    // edit can capture by reference, as change() runs it before returning.
    auto number = [&](Field field, const char* name) {
        return named(fields_.number([this, field] { return current().*field; },
                                    [this, field](double v) { change([&](Annotation& a) { a.*field = v; }); }),
                     name);
    };
    // "X" and "Y" are coordinates' names, the same in every language.
    auto xyRow = [&](const QString& lead, Field x, const char* xName, Field y, const char* yName) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        if (!lead.isEmpty()) h->addWidget(new QLabel(lead));
        h->addWidget(new QLabel(QStringLiteral("X")));
        h->addWidget(number(x, xName));
        h->addWidget(new QLabel(QStringLiteral("Y")));
        h->addWidget(number(y, yName));
        form->addRow(row);
    };
    // Coordinates without a row here keep their stored values, such as y of a vertical line.
    switch (kind) {
        case AnnotationKind::text:
            xyRow({}, &Annotation::x, "x", &Annotation::y, "y");
            break;
        case AnnotationKind::arrow:
            xyRow(loc("From"), &Annotation::x, "x", &Annotation::y, "y");
            xyRow(loc("To"), &Annotation::x2, "x2", &Annotation::y2, "y2");
            break;
        case AnnotationKind::verticalLine:
            form->addRow(QStringLiteral("X"), number(&Annotation::x, "x"));
            break;
        case AnnotationKind::horizontalLine:
            form->addRow(QStringLiteral("Y"), number(&Annotation::y, "y"));
            break;
    }
    form->addRow(loc("Color"),
                 named(fields_.color([this] { return current().color; },
                                     [this](const RGBAColor& c) { change([&](Annotation& a) { a.color = c; }); }),
                       "color"));
    if (kind == AnnotationKind::text) {
        const QString word = loc("Size");
        form->addRow(named(
            fields_.stepper(
                0.5, 3.0, 0.1, [word](double v) { return sizeLabel(word, v); }, [this] { return current().fontScale; },
                [this](double v) { change([&](Annotation& a) { a.fontScale = v; }); }),
            "size"));
    } else {
        // The picker carries the style as its integer value, the same cast lineStyleEntries()
        // makes, so it can be cast straight back.
        form->addRow(loc("Line Style"),
                     named(fields_.picker(
                               lineStyleEntries(), [this] { return static_cast<int>(current().lineStyle); },
                               [this](int s) { change([&](Annotation& a) { a.lineStyle = LineStyle(s); }); }),
                           "lineStyle"));
        const QString word = loc("Line Width");
        form->addRow(
            named(fields_.stepper(
                      0.25, 6, 0.25,
                      [word](double v) { return Stepper::labelText(word, CFormat::f(v, 2), QStringLiteral(" pt")); },
                      [this] { return current().lineWidth; },
                      [this](double v) { change([&](Annotation& a) { a.lineWidth = v; }); }),
                  "lineWidth"));
    }
    auto* remove = named(new QPushButton(loc("Delete Annotation")), "deleteAnnotation");
    remove->setStyleSheet(QStringLiteral("QPushButton { color: #c0392b; }"));
    connect(remove, &QPushButton::clicked, this, &AnnotationEditor::deleteAnnotation);
    column->addWidget(remove);
    column->addStretch(1);
}

}  // namespace lumetrax
