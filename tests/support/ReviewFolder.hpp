// Where a test process keeps the pictures it writes for a person to look at. Every QtTest class
// runs as several processes at once (as is, under de_DE, and long ones split by function), so
// each process keeps its pictures in a folder of its own, named by its class, its locale and the
// functions it runs: no process overwrites a picture another is writing or reading. The folders
// stand in $LUMETRAX_REVIEW_DIR, or else in "lumetrax-review" in the temporary folder. A picture a
// test reads back is written to its own QTemporaryDir first, never read from here.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace lumetrax::testing {

// The process's name among the review folders: its test class (the first argument of a program
// of several classes, tests/support/QtTestMain.hpp), its locale, and a digest of the functions it
// runs where it runs some of them.
inline QString reviewRunName() {
    QStringList arguments;
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (commandLine.open(QIODevice::ReadOnly))
        for (const QByteArray& argument : commandLine.readAll().split('\0'))
            if (!argument.isEmpty()) arguments << QString::fromLocal8Bit(argument);
    if (arguments.isEmpty()) arguments << QCoreApplication::applicationName();
    arguments.removeFirst();  // the program, the same for every class of its folder
    QString name = arguments.isEmpty() ? QCoreApplication::applicationName() : arguments.takeFirst();
    name += QLatin1Char('-') + QLocale::system().name();
    if (!arguments.isEmpty())
        name += QLatin1Char('-') + QString::fromLatin1(QCryptographicHash::hash(arguments.join(QLatin1Char(' ')).toUtf8(),
                                                                                QCryptographicHash::Sha1)
                                                           .toHex()
                                                           .left(8));
    return name;
}

// The folder of this process's review pictures, made on first use.
inline QString processReviewFolder() {
    const QByteArray root = qgetenv("LUMETRAX_REVIEW_DIR");
    const QDir base(root.isEmpty() ? QDir::temp().filePath(QStringLiteral("lumetrax-review")) : QString::fromLocal8Bit(root));
    const QString folder = base.filePath(reviewRunName());
    QDir().mkpath(folder);
    return folder;
}

// A review picture's path in this process's folder.
inline QString reviewPath(const QString& name) {
    return QDir(processReviewFolder()).filePath(name);
}

}  // namespace lumetrax::testing
