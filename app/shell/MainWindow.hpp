// MainWindow: the application's main window ("main"), filled in by the shell as it grows.
#pragma once

#include <QMainWindow>

namespace lumetrax {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 800;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 560;

    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace lumetrax
