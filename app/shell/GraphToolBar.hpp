// GraphToolBar: the bar above the graph canvas: the mouse tools as exclusive buttons (on a 3D
// graph the rotation hint instead), the rescale button, and the controls of the active tool: the
// picked X range with "Clear" and the "Analyze Range" menu, the masked-point count with "Unmask
// All", the anchor count with "Baseline from Anchors…" and "Clear", and the tool's instruction in
// the rest of the bar, cut short when too long. Its size does not change with the tool. It holds
// no state of its own: it is refreshed from AppState whenever what it shows changes.
#pragma once

#include <functional>

#include <QWidget>

#include "core/model/Graph.hpp"

class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;

namespace lumetrax {

class AppState;

class GraphToolBar : public QWidget {
    Q_OBJECT
public:
    // The document edits the bar asks for; a missing one does nothing.
    struct Actions {
        std::function<void(AppState&, const Uuid& graphID)> rescale;
        std::function<void(AppState&, const Uuid& graphID)> unmaskAll;
    };

    explicit GraphToolBar(AppState& state, QWidget* parent = nullptr);

    void setGraph(const Graph& graph);
    const Graph& graph() const { return graph_; }
    void setActions(Actions actions) { actions_ = std::move(actions); }

private:
    void refresh();
    // The width the bar needs with the widest controls of any tool shown.
    int widestToolWidth() const;

    AppState& state_;
    Graph graph_;
    Actions actions_;

    QLabel* rotateSymbol_ = nullptr;
    QLabel* rotateHint_ = nullptr;
    QWidget* picker_ = nullptr;
    QButtonGroup* tools_ = nullptr;
    QToolButton* rescale_ = nullptr;
    QWidget* divider_ = nullptr;
    QLabel* instruction_ = nullptr;
    QLabel* rangeReadout_ = nullptr;
    QPushButton* clearRange_ = nullptr;
    QToolButton* analyzeRange_ = nullptr;
    QLabel* maskCount_ = nullptr;
    QPushButton* unmaskAll_ = nullptr;
    QLabel* anchorCount_ = nullptr;
    QPushButton* baseline_ = nullptr;
    QPushButton* clearAnchors_ = nullptr;
};

}  // namespace lumetrax
