// InspectorView: the pane of the main window's inspector column. It shows the editor of the
// current selection: the worksheet inspector for a worksheet, the layout inspector for a page
// layout, an empty pane for everything
// else until those editors exist.
#pragma once

#include <QWidget>

namespace lumetrax {

class AppState;

class InspectorView : public QWidget {
    Q_OBJECT
public:
    explicit InspectorView(AppState& state, QWidget* parent = nullptr);

    // The editor shown now; none for the empty pane.
    QWidget* editor() const { return editor_; }

private:
    void showSelection();

    AppState& state_;
    QWidget* editor_ = nullptr;
};

}  // namespace lumetrax
