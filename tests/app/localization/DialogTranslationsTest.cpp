// Qt's standard dialog texts follow the language saved for them.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/localization/AppLanguage.hpp"
#include "app/localization/DialogTranslations.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace dialog_translations_test {

using namespace lumetrax;


// Checks that the Qt catalogue installed for the program matches the stored language and that Qt's
// own Cancel text changes with it. The tests store an AppLanguage, call
// DialogTranslations::install(), then read the catalogue name it returns or the text Qt now gives.
// The language reaches install() through what store() saved, not as an argument, so initTestCase
// has to redirect the settings before a test stores anything.
class DialogTranslationsTest : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir;

    // Looks the text up by context and source, and gets the source back when no installed
    // translator knows the pair.
    static QString standardCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

private slots:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        QCoreApplication::setOrganizationName("LumetraxTest");
        QCoreApplication::setApplicationName("DialogTranslationsTest");
        // Both formats are redirected before the first store(), because setPath does not affect
        // QSettings objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    // clang-format off
    void chosenLanguage_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Japanese") << AppLanguage(AppLanguage::ja) << "qtbase_ja" << "キャンセル";
        QTest::newRow("Simplified Chinese") << AppLanguage(AppLanguage::zh) << "qtbase_zh_CN" << "取消";
        QTest::newRow("English") << AppLanguage(AppLanguage::en) << "qtbase_en" << "Cancel";
    }
    // clang-format on
    void chosenLanguage() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, catalogue);
        QFETCH(QString, cancel);
        language.store();
        QCOMPARE(DialogTranslations::install(), catalogue);
        QCOMPARE(standardCancel(), cancel);
    }

    // If the Japanese translator still answered after the second install, the text would be キャンセル.
    void aNewInstallReplacesTheOldOne() {
        AppLanguage(AppLanguage::ja).store();
        DialogTranslations::install();
        AppLanguage(AppLanguage::en).store();
        DialogTranslations::install();
        QCOMPARE(standardCancel(), QString("Cancel"));
    }

    void followingTheSystemUsesThePreferredLanguages() {
        AppLanguage(AppLanguage::system).store();
        const QString catalogue = DialogTranslations::install();
        // Whatever the machine's languages, a catalogue found is one of Qt's own.
        QVERIFY(catalogue.isEmpty() || catalogue.startsWith("qtbase_"));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(DialogTranslationsTest)

}  // namespace dialog_translations_test

#include "DialogTranslationsTest.moc"
