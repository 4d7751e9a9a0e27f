// The application entry.
#include <QApplication>

#include "app/shell/MainWindow.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumetrax");
    QApplication::setOrganizationName("Lumetrax");
    lumetrax::MainWindow window;
    window.show();
    return QApplication::exec();
}
