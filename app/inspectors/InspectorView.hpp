// InspectorView: the main window's inspector column, a stack of the pane that edits the current
// selection — the worksheet inspector, graph inspector, page-layout inspector or folder
// inspector, each over the selected item's UUID — or the hint shown when nothing is selected.
// Moving from one worksheet to another refills the worksheet pane in place rather than making it
// again; while the column is hidden the change waits until it is shown.
#pragma once

#include <optional>

#include <QStackedWidget>

#include "app/state/SidebarItem.hpp"

class QLabel;
class QScrollArea;

namespace lumetrax {

class AppState;

class InspectorView : public QStackedWidget {
    Q_OBJECT
public:
    explicit InspectorView(AppState& state, QWidget* parent = nullptr);

    // The pane shown now (inside its scroll area); none while the hint shows.
    QWidget* editor() const;
    QLabel* hint() const { return hint_; }

private:
    void selectionChanged();
    void showSelection();
    void showHint();
    // Puts the pane into a scroll area with the cached scroll bar and shows it.
    void showPane(QWidget* pane, std::optional<SidebarItem> item);
    void dropPane();

    AppState& state_;
    QLabel* hint_;
    QWidget* editor_ = nullptr;
    // The item the shown pane edits; none while the hint shows.
    std::optional<SidebarItem> shownItem_;
    // A selection change that came while the column was hidden.
    bool pending_ = false;
};

}  // namespace lumetrax
