// Running an outside program that a test checks our files with (pdftoppm, rsvg-convert, pdfinfo,
// identify). A tool that is not installed skips the check; one that is installed but fails or does
// not finish in time fails it, so that a slow or broken tool never lets a check pass unseen.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace lumetrax::testing {

// The densest page the tests draw at 1,200 dpi took pdftoppm 23 s on an eight-core machine at a
// load of 12; a loaded two-core machine needs several times that.
inline constexpr int outsideToolTimeoutMs = 5 * 60 * 1000;

struct ToolRun {
    bool absent = false;  // not installed: the check is skipped
    QString failure;      // why it did not succeed; empty when it did
    QByteArray output;    // its standard output

    bool succeeded() const { return !absent && failure.isEmpty(); }
};

inline ToolRun runOutsideTool(const QString& program, const QStringList& arguments) {
    ToolRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        run.absent = true;
        run.failure = program + " is not installed";
        return run;
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(outsideToolTimeoutMs)) {
        run.failure = process.state() == QProcess::NotRunning
                          ? QString("%1 did not run: %2").arg(program, process.errorString())
                          : QString("%1 did not finish within %2 s").arg(program).arg(outsideToolTimeoutMs / 1000);
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.failure = QString("%1 failed (exit code %2): %3")
                          .arg(program)
                          .arg(process.exitCode())
                          .arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
    }
    run.output = process.readAllStandardOutput();
    return run;
}

}  // namespace lumetrax::testing
