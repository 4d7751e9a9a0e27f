// The main window opens with its title and geometry.
#include <QtTest>

#include "app/shell/MainWindow.hpp"

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void titleAndSize() {
        lumetrax::MainWindow window;
        QCOMPARE(window.windowTitle(), QString("Lumetrax"));
        QCOMPARE(window.size(), QSize(1280, 800));
        QCOMPARE(window.minimumSize(), QSize(900, 560));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
