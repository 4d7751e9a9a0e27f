// ContentView: the content of the main window: the project navigator, the detail area and the
// inspector column side by side, the tool bar, the dialogs of the request properties, the message
// alert and the drop target for data files. It keeps no state of its own: it shows AppState and
// changes it only through its properties and actions. Every change of the navigator selection is
// answered with AppState::selectionChanged().
#pragma once

#include <functional>

#include <QWidget>

#include "app/shell/ShellServices.hpp"

class QSplitter;

namespace lumetrax {

class AppState;
class DetailView;
class MainToolBar;
class MessageAlert;
class RequestPresenter;

class ContentView : public QWidget {
    Q_OBJECT
public:
    using OpenWindow = std::function<void(const QString& identifier)>;

    // Widths of the inspector column.
    static constexpr int inspectorMinimumWidth = 270;
    static constexpr int inspectorIdealWidth = 310;
    static constexpr int inspectorMaximumWidth = 460;

    // The tool bar is made here for the window to place.
    ContentView(AppState& state, ShellServices services, OpenWindow openWindow, QWidget* parent = nullptr);

    MainToolBar* toolBar() const { return toolBar_; }
    QSplitter* splitter() const { return splitter_; }
    QWidget* navigator() const { return navigator_; }
    DetailView* detailView() const { return detail_; }
    QWidget* inspector() const { return inspector_; }
    RequestPresenter* presenter() const { return presenter_; }
    MessageAlert* alert() const { return alert_; }

signals:
    // Each time the content is shown.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showInspectorChanged();
    void splitterMoved();

    AppState& state_;
    MainToolBar* toolBar_;
    QSplitter* splitter_;
    QWidget* navigator_;
    DetailView* detail_;
    QWidget* inspector_;
    RequestPresenter* presenter_ = nullptr;
    MessageAlert* alert_ = nullptr;
    ShellServices services_;
};

}  // namespace lumetrax
