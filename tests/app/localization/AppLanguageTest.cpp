// The language choice: its raw values, storage under "LumetraxLanguage" and "AppleLanguages",
// and the resolution of "Follow System" from the user's preferred languages.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/localization/AppLanguage.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace app_language_test {

using namespace lumetrax;

}  // namespace app_language_test
Q_DECLARE_METATYPE(lumetrax::Lang)
namespace app_language_test {

class AppLanguageTest : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir;

private slots:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        QCoreApplication::setOrganizationName("LumetraxTest");
        QCoreApplication::setApplicationName("AppLanguageTest");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
    void init() { QSettings().clear(); }

    // clang-format off
    void rawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("system") << "system" << true << AppLanguage(AppLanguage::system);
        QTest::newRow("zh") << "zh" << true << AppLanguage(AppLanguage::zh);
        QTest::newRow("ja") << "ja" << true << AppLanguage(AppLanguage::ja);
        QTest::newRow("en") << "en" << true << AppLanguage(AppLanguage::en);
        QTest::newRow("upper case") << "ZH" << false << AppLanguage();
        QTest::newRow("full identifier") << "zh-Hans" << false << AppLanguage();
        QTest::newRow("blank around") << " en" << false << AppLanguage();
        QTest::newRow("empty") << "" << false << AppLanguage();
        QTest::newRow("System") << "System" << false << AppLanguage();
    }
    // clang-format on
    void rawValues() {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        QFETCH(AppLanguage, language);
        const auto parsed = AppLanguage::fromRawValue(raw);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, language);
            QCOMPARE(parsed->rawValue(), raw);
            QCOMPARE(parsed->id(), raw);
        }
    }

    void casesInMenuOrder() {
        const auto cases = AppLanguage::allCases();
        QCOMPARE(cases.size(), std::size_t(4));
        QStringList raws, labels;
        for (AppLanguage language : cases) {
            raws << language.rawValue();
            labels << language.displayName();
        }
        QCOMPARE(raws, (QStringList{"system", "zh", "ja", "en"}));
        QCOMPARE(labels, (QStringList{"Follow System", "中文", "日本語", "English"}));
    }

    void labelsThroughTheLookUp() {
        // Each language is named in its own language whatever the interface language.
        for (Lang lang : {Lang::chinese, Lang::japanese, Lang::english}) {
            QCOMPARE(L10n::text(AppLanguage(AppLanguage::zh).displayName(), lang), QString("中文"));
            QCOMPARE(L10n::text(AppLanguage(AppLanguage::ja).displayName(), lang), QString("日本語"));
            QCOMPARE(L10n::text(AppLanguage(AppLanguage::en).displayName(), lang), QString("English"));
        }
        QCOMPARE(L10n::text(AppLanguage().displayName(), Lang::chinese), QString("跟随系统"));
        QCOMPARE(L10n::text(AppLanguage().displayName(), Lang::japanese), QString("システムに従う"));
    }

    void equalityAndHash() {
        QCOMPARE(AppLanguage(AppLanguage::ja), AppLanguage(AppLanguage::ja));
        QVERIFY(AppLanguage(AppLanguage::ja) != AppLanguage(AppLanguage::en));
        QCOMPARE(qHash(AppLanguage(AppLanguage::zh), 7), qHash(QString("zh"), 7));
        QSet<AppLanguage> set{AppLanguage::zh, AppLanguage::zh, AppLanguage::en};
        QCOMPARE(set.size(), 2);
    }

    void storedWithNothingSaved() { QCOMPARE(AppLanguage::stored(), AppLanguage(AppLanguage::system)); }

    // clang-format off
    void stored_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<AppLanguage>("expected");
        QTest::newRow("ja") << QVariant("ja") << AppLanguage(AppLanguage::ja);
        QTest::newRow("zh") << QVariant("zh") << AppLanguage(AppLanguage::zh);
        QTest::newRow("en") << QVariant("en") << AppLanguage(AppLanguage::en);
        QTest::newRow("system") << QVariant("system") << AppLanguage(AppLanguage::system);
        QTest::newRow("upper case") << QVariant("ZH") << AppLanguage(AppLanguage::system);
        QTest::newRow("full identifier") << QVariant("zh-Hans") << AppLanguage(AppLanguage::system);
        QTest::newRow("empty") << QVariant("") << AppLanguage(AppLanguage::system);
        QTest::newRow("not a string") << QVariant(QStringList{"ja"}) << AppLanguage(AppLanguage::system);
    }
    // clang-format on
    void stored() {
        QFETCH(QVariant, value);
        QFETCH(AppLanguage, expected);
        {
            QSettings settings;
            settings.setValue(AppLanguage::settingsKey, value);
        }
        QCOMPARE(AppLanguage::stored(), expected);
        // Reading leaves an unrecognised value in place.
        QCOMPARE(QSettings().value(AppLanguage::settingsKey), value);
    }

    // clang-format off
    void store_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QStringList>("dialogLanguages");
        QTest::newRow("zh") << AppLanguage(AppLanguage::zh) << QStringList{"zh-Hans"};
        QTest::newRow("ja") << AppLanguage(AppLanguage::ja) << QStringList{"ja"};
        QTest::newRow("en") << AppLanguage(AppLanguage::en) << QStringList{"en"};
    }
    // clang-format on
    void store() {
        QFETCH(AppLanguage, language);
        QFETCH(QStringList, dialogLanguages);
        language.store();
        QSettings settings;
        QCOMPARE(settings.value(AppLanguage::settingsKey).toString(), language.rawValue());
        QCOMPARE(settings.value(AppLanguage::dialogLanguagesKey).toStringList(), dialogLanguages);
        QCOMPARE(AppLanguage::stored(), language);
    }

    void storeSystemRemovesTheDialogLanguage() {
        AppLanguage(AppLanguage::zh).store();
        AppLanguage(AppLanguage::system).store();
        QSettings settings;
        QCOMPARE(settings.value(AppLanguage::settingsKey).toString(), QString("system"));
        QVERIFY(!settings.contains(AppLanguage::dialogLanguagesKey));
        QCOMPARE(AppLanguage::stored(), AppLanguage(AppLanguage::system));
    }

    void storedValuesSurviveANewSettingsObject() {
        AppLanguage(AppLanguage::ja).store();
        QSettings().sync();
        QSettings fresh;
        QCOMPARE(fresh.value(AppLanguage::settingsKey).toString(), QString("ja"));
        QCOMPARE(AppLanguage::stored(), AppLanguage(AppLanguage::ja));
    }

    void fixedChoicesResolve() {
        QCOMPARE(AppLanguage(AppLanguage::zh).resolved(), Lang::chinese);
        QCOMPARE(AppLanguage(AppLanguage::ja).resolved(), Lang::japanese);
        QCOMPARE(AppLanguage(AppLanguage::en).resolved(), Lang::english);
    }

    // clang-format off
    void resolveFromPreferredLanguages_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<Lang>("expected");
        QTest::newRow("Traditional Chinese, Taiwan") << QStringList{"zh-Hant-TW"} << Lang::chinese;
        QTest::newRow("Simplified Chinese") << QStringList{"zh-Hans-CN", "en-US"} << Lang::chinese;
        QTest::newRow("upper case") << QStringList{"ZH-CN"} << Lang::chinese;
        QTest::newRow("Japanese, Japan") << QStringList{"ja-JP"} << Lang::japanese;
        QTest::newRow("British English") << QStringList{"en-GB"} << Lang::english;
        QTest::newRow("empty list") << QStringList{} << Lang::english;
        QTest::newRow("German, then Chinese") << QStringList{"de-DE", "zh-Hans"} << Lang::english;
        QTest::newRow("C locale") << QStringList{"C"} << Lang::english;
    }
    // clang-format on
    void resolveFromPreferredLanguages() {
        QFETCH(QStringList, preferred);
        QFETCH(Lang, expected);
        QCOMPARE(AppLanguage::resolve(preferred), expected);
    }

    void systemFollowsThePreferredLanguages() {
        QCOMPARE(AppLanguage().resolved(), AppLanguage::resolve(AppLanguage::preferredLanguages()));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(AppLanguageTest)

}  // namespace app_language_test

#include "AppLanguageTest.moc"
