// The application entry.
#include <QApplication>

#include "app/localization/DialogTranslations.hpp"
#include "app/shell/LumetraxApp.hpp"
#include "core/model/HeapPolicy.hpp"

int main(int argc, char** argv) {
    lumetrax::HeapPolicy::apply();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumetrax");
    QApplication::setOrganizationName("Lumetrax");
    QApplication::setApplicationVersion(LUMETRAX_VERSION);
    // Qt's standard dialogs take the language chosen in an earlier session.
    lumetrax::DialogTranslations::install();
    lumetrax::LumetraxApp lumetrax;
    // Files the file manager opens with the program arrive as arguments.
    lumetrax.launch(QApplication::arguments().mid(1));
    return QApplication::exec();
}
