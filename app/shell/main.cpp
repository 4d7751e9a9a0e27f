// The application entry.
#include <QApplication>

#include "app/localization/DialogTranslations.hpp"
#include "app/shell/MainWindow.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumetrax");
    QApplication::setOrganizationName("Lumetrax");
    // Qt's standard dialogs take the language chosen in an earlier session.
    lumetrax::DialogTranslations::install();
    lumetrax::MainWindow window;
    window.show();
    return QApplication::exec();
}
