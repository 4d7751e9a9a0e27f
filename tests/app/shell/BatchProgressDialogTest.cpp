// The batch progress dialog: window-modal over its window while the run lasts, and its Cancel
// button stops the run, whose log then ends with the cancelled line.
#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/shell/BatchProgressDialog.hpp"
#include "app/state/AppState.hpp"
#include "support/QtTestMain.hpp"

namespace batch_progress_dialog_test {

using namespace lumetrax;

class BatchProgressDialogTest : public QObject {
    Q_OBJECT

private slots:
    void testCancel() {
        QTemporaryDir dir;
        BatchConfig config;
        // Two small readable tables, so the run has real files ahead of it when it is cancelled.
        for (const char* name : {"a.csv", "b.csv"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x,y\n1,2\n2,3\n3,5\n");
            config.files.push_back(QUrl::fromLocalFile(dir.filePath(name)));
        }
        AppState state;
        QWidget window;
        window.show();
        bool sawModalDialog = false;
        // Must be queued before the call below, which does not return until the run is over. The
        // timer fires when events are processed during that call, with the dialog already on
        // screen.
        QTimer::singleShot(0, &window, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                    // Stays false if no visible progress dialog is found, so the check after the
                    // run covers a missing dialog as well as wrong modality.
                    sawModalDialog = dialog->windowModality() == Qt::WindowModal;
                    dialog->cancel();
                }
        });
        const QString log = runBatchWithProgress(state, config, &window);
        QVERIFY(sawModalDialog);
        // Compares the whole log, so a line about either file before the cancelled one would fail
        // the test.
        QCOMPARE(log, QString::fromUtf8("\u2717 The batch run was cancelled."));
    }
};

LUMETRAX_TEST_MAIN(BatchProgressDialogTest)

}  // namespace batch_progress_dialog_test

#include "BatchProgressDialogTest.moc"
