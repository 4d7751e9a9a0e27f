// The "3D View" section of the page editor.
#include "app/inspectors/View3DEditor.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/inspectors/DrawnRange.hpp"
#include "app/inspectors/WrapRow.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// start() is called here, not left to the base constructor, because during that constructor calls
// to shape() and build() would not yet reach the overrides of this class. It also comes after
// graphID_ is set, which current() needs to find the graph.
View3DEditor::View3DEditor(AppState& state, Uuid graphID, QWidget* parent)
    : BoundPane(state, parent), graphID_(graphID) {
    setObjectName(QStringLiteral("view3DEditor"));
    start();
}

// Reads the graph through its binding at every call and returns the resolved view by value. The
// controls call this whenever they need a value, so none of them holds a copy that could go stale.
View3D View3DEditor::current() const {
    return state_.graphBinding(graphID_).get().resolvedView3D();
}

// The binding takes whole graphs, so the graph is read, its view replaced and the result set.
// Reading it right before the write carries the graph's other settings along as they are now.
void View3DEditor::write(const View3D& view) {
    const auto binding = state_.graphBinding(graphID_);
    Graph graph = binding.get();
    graph.view3D = view;
    binding.set(graph);
}

QString View3DEditor::angleLabel(const QString& word, double degrees) {
    // Dropping the fraction, not rounding: -55.7 reads -55. Angles past the integer range (only
    // from a hand-edited file) show as the whole number nearest in range.
    const double whole = std::isfinite(degrees) ? std::trunc(std::clamp(degrees, -1e15, 1e15)) : 0;
    // The cast to an integer also removes the sign of a negative zero: -0.4 is cut to -0.0 and
    // reads 0°, not -0°. The clamp above keeps the value within what long long can hold, and an
    // infinite or NaN angle reads 0°.
    return word + QStringLiteral(": ") + QString::number(static_cast<long long>(whole)) + QStringLiteral("°");
}

void View3DEditor::setAngles(double azimuth, double elevation) {
    // Two writes under one key within one turn of the event loop: one undo step.
    change([azimuth](View3D& v) { v.azimuth = azimuth; });
    // change() reads the view again before it edits, so this write starts from the view as it
    // stands after the first one and not from a copy taken before it.
    change([elevation](View3D& v) { v.elevation = elevation; });
}

// Names the set of controls the form needs. Only the automatic Z range matters, because build()
// adds the From and To fields just when it is off; other values are read again by the controls and
// need no new form.
QString View3DEditor::shape() const {
    return current().zAxis.autoScale ? QStringLiteral("auto") : QStringLiteral("fixed");
}

void View3DEditor::build(QVBoxLayout* column, Lang) {
    // This copy only decides which controls are built. The callbacks below must not use it, as it
    // keeps the values from the time of building.
    const View3D view = current();
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("3D View"), &form));

    // Adds a label and a slider for one angle, the field being chosen by a member pointer. The
    // callbacks capture the pointer, the word and the label by value, since they run after build()
    // has returned and its locals are gone.
    auto angle = [&](const char* key, const char* name, double lo, double hi, double View3D::*field) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromUtf8(name) + QStringLiteral("Label"));
        const QString word = loc(key);
        fields_.onRefresh([this, label, word, field] {
            const QString text = angleLabel(word, current().*field);
            // The label is set only when its visible text differs: dragging from 30.2 to 30.7
            // leaves it at 30° and causes no new layout.
            if (label->text() != text) label->setText(text);
        });
        // The inner edit may capture by reference, because change() runs it before returning.
        auto* slider = fields_.slider(
            lo, hi, [this, field] { return current().*field; },
            [this, field](double v) { change([&](View3D& d) { d.*field = v; }); });
        slider->setObjectName(QString::fromUtf8(name));
        form->addRow(label);
        form->addRow(slider);
    };
    angle("Rotation", "rotation", -180, 180, &View3D::azimuth);
    // The slider stops at 89 degrees either way, and the "Top" button below uses that same upper
    // limit, so the slider can show the view it sets.
    angle("Tilt", "tilt", -89, 89, &View3D::elevation);

    auto* ratios = new QWidget;
    auto* ratioRow = new WrapRow(ratios);
    ratioRow->setContentsMargins(0, 0, 0, 0);
    ratioRow->addWidget(new QLabel(loc("Box ratio X : Y : Z")));
    // The axis letter serves as both tooltip and placeholder, so the narrow field can still be
    // told apart when it is empty.
    auto ratio = [&](const char* title, const char* name, double View3D::*field) {
        auto* field_ = fields_.number([this, field] { return current().*field; },
                                      [this, field](double v) { change([&](View3D& d) { d.*field = v; }); });
        field_->setObjectName(QString::fromUtf8(name));
        field_->setFixedWidth(44);
        field_->setToolTip(QString::fromUtf8(title));
        field_->setPlaceholderText(QString::fromUtf8(title));
        ratioRow->addWidget(field_);
    };
    ratio("X", "aspectX", &View3D::aspectX);
    ratio("Y", "aspectY", &View3D::aspectY);
    ratio("Z", "aspectZ", &View3D::aspectZ);
    form->addRow(ratios);

    auto toggle = [&](const char* key, const char* name, bool View3D::*field) {
        auto* box = fields_.toggle(
            loc(key), [this, field] { return current().*field; },
            [this, field](bool on) { change([&](View3D& d) { d.*field = on; }); });
        box->setObjectName(QString::fromUtf8(name));
        form->addRow(box);
    };
    toggle("Back walls and grid", "showWalls", &View3D::showWalls);
    toggle("Color bar", "showColorBar", &View3D::showColorBar);

    auto* zTitle =
        fields_.text([this] { return QString::fromStdString(current().zAxis.title); },
                     [this](const QString& t) { change([&](View3D& d) { d.zAxis.title = t.toStdString(); }); });
    zTitle->setObjectName(QStringLiteral("zTitle"));
    form->addRow(loc("Z axis title"), zTitle);
    auto* autoZ = fields_.toggle(
        loc("Automatic Z range"), [this] { return current().zAxis.autoScale; },
        [this](bool on) {
            // Switched off, the Z axis keeps the range it is drawn over, as any axis does.
            const std::optional<AxisEditor::Range> drawn =
                on ? std::nullopt
                   : DrawnRange::of(state_.project(), state_.graphBinding(graphID_).get(), AxisEditor::Axis::z);
            // The drawn range is found before the edit, while the stored view is still the
            // automatic one. Switching on passes no range, so the stored limits stay as they were.
            change([on, drawn](View3D& d) {
                // Limits are taken over only on a real change from automatic to fixed. If the axis
                // was drawn from 0 to 12, min becomes 0 and max 12; if it was fixed already, or no
                // drawn range is found, the stored limits remain.
                if (drawn && d.zAxis.autoScale) std::tie(d.zAxis.min, d.zAxis.max) = *drawn;
                // Must follow the test above, which needs the old value of autoScale.
                d.zAxis.autoScale = on;
            });
        });
    autoZ->setObjectName(QStringLiteral("autoZ"));
    form->addRow(autoZ);
    // These fields exist only for a fixed range. Their condition has to match shape(), which tells
    // the two forms apart.
    if (!view.zAxis.autoScale) {
        auto* from = fields_.number([this] { return current().zAxis.min; },
                                    [this](double v) { change([v](View3D& d) { d.zAxis.min = v; }); });
        from->setObjectName(QStringLiteral("zFrom"));
        auto* to = fields_.number([this] { return current().zAxis.max; },
                                  [this](double v) { change([v](View3D& d) { d.zAxis.max = v; }); });
        to->setObjectName(QStringLiteral("zTo"));
        auto* range = new QWidget;
        auto* h = new QHBoxLayout(range);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(loc("From")));
        h->addWidget(from);
        h->addWidget(new QLabel(loc("To")));
        h->addWidget(to);
        form->addRow(range);
    }

    auto* views = new QWidget;
    auto* buttons = new WrapRow(views);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The first string is the key for loc(), translated at each build; the second is the object
    // name, which stays the same in every language. The angles follow as azimuth, then elevation.
    static const struct {
        const char* key;
        const char* name;
        double azimuth;
        double elevation;
    } standard[] = {{"Front", "front", 0, 0}, {"Top", "top", 0, 89}, {"Default", "defaultView", -55, 25}};
    for (const auto& s : standard) {
        auto* button = new QPushButton(loc(s.key));
        button->setObjectName(QString::fromUtf8(s.name));
        // Plain copies for the click handler, which runs long after the loop.
        const double azimuth = s.azimuth;
        const double elevation = s.elevation;
        connect(button, &QPushButton::clicked, this, [this, azimuth, elevation] { setAngles(azimuth, elevation); });
        buttons->addWidget(button);
    }
    form->addRow(views);
}

}  // namespace lumetrax
