// A user folder and settings file of the test's own: the user libraries of a test program read
// and write below a fresh temporary folder for every test function, never the user's own.
#pragma once

#include <memory>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace lumetrax::testing {

class UserFolderFixture {
public:
    // Once per program: names for the settings and data locations, settings in a temporary place.
    void setUpProgram(const char* name) {
        QVERIFY(settingsDir_.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("LumetraxTest"));
        QCoreApplication::setApplicationName(QString::fromLatin1(name));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    }

    // Before each test: an empty data home (the user folder does not exist yet) and no settings.
    void setUpTest() {
        dataHome_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dataHome_->isValid());
        qputenv("XDG_DATA_HOME", dataHome_->path().toUtf8());
        QSettings().clear();
    }

    QString dataHome() const { return dataHome_->path(); }
    // Where the user folder is expected: the data home, then organisation and program.
    QString expectedFolder() const {
        return dataHome() + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
               QCoreApplication::applicationName();
    }
    QString filePath(const QString& name) const { return expectedFolder() + QLatin1Char('/') + name; }

    // Test files are written directly, not through the code under test.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(expectedFolder());
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray readFile(const QString& name) const {
        QFile file(filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    bool exists(const QString& name) const { return QFileInfo::exists(filePath(name)); }
    // Every entry of the user folder, hidden ones included, sorted by name.
    QStringList entries() const {
        return QDir(expectedFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir settingsDir_;
    std::unique_ptr<QTemporaryDir> dataHome_;
};

}  // namespace lumetrax::testing
