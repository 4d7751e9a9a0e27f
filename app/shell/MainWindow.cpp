// The main window's frame: title and geometry.
#include "app/shell/MainWindow.hpp"

namespace lumetrax {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("main");
    setWindowTitle("Lumetrax");
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
}

}  // namespace lumetrax
