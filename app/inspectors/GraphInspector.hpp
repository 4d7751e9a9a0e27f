// GraphInspector: the inspector pane of a graph. The element picker ("Edit") chooses the page,
// title, an axis, the legend, a curve or an annotation; it is tied both ways to the state's
// graph target, which a click on the graph also sets. Below it stands the editor of the current
// target: the page editor, the title or legend section, the axis editor (the Z axis of a graph
// without 3D settings reads as the standard axis and its first write stores the standard view),
// the plot editor or the annotation editor. The pane keeps no copy of the graph: it refills the
// picker and hands the axis editor the data extent whenever the project changes.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/localization/L10n.hpp"
#include "app/state/GraphTarget.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"
#include "core/model/Uuid.hpp"

class QComboBox;
class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace lumetrax {

class AppState;
class AxisEditor;

class GraphInspector : public QWidget {
    Q_OBJECT
public:
    GraphInspector(AppState& state, Uuid graphID, QWidget* parent = nullptr);

    struct Entry {
        QString label;
        GraphTarget target;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    using Range = std::pair<double, double>;

    const Uuid& graphID() const { return graphID_; }
    QComboBox* picker() const { return picker_; }
    // The editor of the current target.
    QWidget* editor() const { return editor_; }

    // The picker's entries for the graph, in order: page, title, the axes that apply, legend,
    // one per curve ("Curve: " and its name), one per annotation (kind, ": ", plain text or "—").
    static std::vector<Entry> entries(const Project& project, const Graph& graph, Lang lang);
    // A curve's name: its legend name, else its Y column's legend text, without markup; "?" when
    // the column is gone.
    static QString plotName(const Project& project, const PlotSpec& plot);
    // The extent of the data on one axis: X values (without offsetX), or Y values plus offsetY of
    // the curves on the left or right axis. None without finite values or for a single value.
    static std::optional<Range> dataRange(const Project& project, const Graph& graph, bool x, bool right);

private:
    void refresh();
    void fillPicker();
    void showEditor();
    // What the editor shown depends on: the target and the inputs it is made with.
    QString editorKey() const;
    std::optional<Range> axisRange() const;

    AppState& state_;
    Uuid graphID_;
    QGroupBox* top_;
    QLabel* editLabel_;
    QComboBox* picker_;
    QLabel* tip_;
    QVBoxLayout* slot_;
    QWidget* editor_ = nullptr;
    AxisEditor* axisEditor_ = nullptr;
    QString editorKey_;
    std::vector<Entry> entries_;
};

}  // namespace lumetrax
