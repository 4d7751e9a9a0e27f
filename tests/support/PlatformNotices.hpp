// The platform's notices of windows whose size constraints changed after they were made.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

namespace lumetrax::testing {

// Collects the offscreen platform's "propagateSizeHints" notices while installed: each names a
// window whose size constraints changed after the window was made — a widget shown before it
// sat in its parent, or a window that lays itself out anew on the screen. A test program calls
// start() in init() and checks taken() in cleanup(). A message box is the one exception: Qt's
// QMessageBox fixes its size in its own show event, after its window exists, whatever the program
// does, so a notice while one is on the screen is not counted.
class PlatformNotices {
public:
    static void start() {
        list().clear();
        if (!installed()) {
            previous() = qInstallMessageHandler(&record);
            installed() = true;
        }
    }
    // The notices since start(), emptied.
    static QStringList taken() {
        QStringList out = list();
        list().clear();
        return out;
    }

private:
    static QStringList& list() {
        static QStringList notices;
        return notices;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static bool& installed() {
        static bool yes = false;
        return yes;
    }
    static bool messageBoxShowing() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
        return false;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QLatin1String("propagateSizeHints")) && !messageBoxShowing()) {
            QStringList windows;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) windows << QString("%1 '%2'").arg(w->metaObject()->className(), w->objectName());
            list() << message + " (windows shown: " + windows.join(", ") + ")";
        }
        if (previous()) previous()(type, context, message);
    }
};

}  // namespace lumetrax::testing
