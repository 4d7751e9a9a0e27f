// Documents and mouse helpers for the canvas tests: a worksheet of known points, graphs over it
// with fixed axes of each kind (linear, logarithmic, reversed, broken), an independent axis
// inversion to compute expected values, and real mouse events sent to a widget at exact points.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Project.hpp"

namespace lumetrax::canvastest {

enum class AxisKind { linear, log, reversed, broken };

inline Column numbers(std::vector<std::optional<double>> values, std::string name) {
    Column c;
    c.id = Uuid::random();
    c.shortName = "C";
    c.longName = std::move(name);
    c.values = Cells(std::move(values));
    return c;
}

struct Document {
    Project project;
    Graph graph;
    Uuid sheetID, xID, yID, y2ID;
};

// X 1..10 with y = x on a graph whose X and Y axes are fixed to lo..hi of the kind; line with
// symbols, so that the points are both a curve and reader targets.
inline Document document(AxisKind kind, PlotKind plotKind = PlotKind::lineSymbol) {
    Document d;
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    std::vector<std::optional<double>> xs, ys, y2s;
    for (int i = 1; i <= 10; ++i) {
        xs.push_back(i);
        ys.push_back(i);
        y2s.push_back(11 - i);
    }
    Column x = numbers(xs, "Time");
    x.role = ColumnRole::x;
    Column y = numbers(ys, "Signal");
    Column y2 = numbers(y2s, "Other");
    d.xID = x.id;
    d.yID = y.id;
    d.y2ID = y2.id;
    sheet.columns = {x, y, y2};
    d.sheetID = sheet.id;

    Graph g;
    g.id = Uuid::random();
    g.name = "Graph1";
    PlotSpec p;
    p.id = Uuid::random();
    p.worksheetID = sheet.id;
    p.xColumnID = x.id;
    p.yColumnID = y.id;
    p.kind = plotKind;
    g.plots = {p};
    for (AxisSpec* axis : {&g.xAxis, &g.yAxis}) {
        axis->autoScale = false;
        axis->min = kind == AxisKind::log ? 1 : 0;
        axis->max = 10;
        axis->logScale = kind == AxisKind::log;
        axis->reversed = kind == AxisKind::reversed;
        if (kind == AxisKind::broken) {
            axis->breakEnabled = true;
            axis->breakFrom = 4;
            axis->breakTo = 6;
        }
    }
    g.legend.visible = false;
    d.graph = g;
    d.project.worksheets = {sheet};
    d.project.graphs = {g};
    return d;
}

// The axis inversion written out from its definition, for expected values: page coordinate c on
// an axis drawn from `start` (lo, or hi when reversed) to `end`.
inline std::optional<double> invertAxis(AxisKind kind, double lo, double hi, double start, double end, double c) {
    double t = (c - start) / (end - start);
    if (kind == AxisKind::reversed) t = 1 - t;
    if (kind == AxisKind::log) return std::pow(10.0, std::log10(lo) + t * (std::log10(hi) - std::log10(lo)));
    if (kind == AxisKind::broken) {
        const double lower = 4, upper = 6;
        const double k = 0.965 / ((hi - lo) - (upper - lower));
        const double d = (lower - lo) * k;
        if (t <= d) return lo + t / k;
        if (t >= d + 0.035) return upper + (t - d - 0.035) / k;
        return lower;
    }
    return lo + t * (hi - lo);
}

inline void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget* w, QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, m);
}
inline void moveHeld(QWidget* w, QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    send(w, QEvent::MouseMove, at, Qt::LeftButton, m);
}
inline void hover(QWidget* w, QPointF at) {
    send(w, QEvent::MouseMove, at, Qt::NoButton);
}
inline void release(QWidget* w, QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    send(w, QEvent::MouseButtonRelease, at, Qt::NoButton, m);
}
inline void drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(w, from, m);
    moveHeld(w, QPointF((from.x() + to.x()) / 2, (from.y() + to.y()) / 2), m);
    moveHeld(w, to, m);
    release(w, to, m);
}
inline void click(QWidget* w, QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(w, at, m);
    release(w, at, m);
}

}  // namespace lumetrax::canvastest
