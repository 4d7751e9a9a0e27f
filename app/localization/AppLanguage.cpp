// The language choice: parsing, storage in the settings and resolution.
#include "app/localization/AppLanguage.hpp"

#include <QHashFunctions>
#include <QLocale>
#include <QSettings>
#include <QVariant>

namespace lumetrax {

// Converts the language choice between its enum value, its settings text and the display language.
// stored() reads the settings anew at each call and resolved() turns the result into a Lang, so a
// choice saved by store() shows in the next look-up without a restart. store() writes two keys,
// the choice itself and the list for the standard dialogs, which have to stay in step.
std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw) {
    for (AppLanguage language : allCases())
        if (language.rawValue() == raw) return language;
    return std::nullopt;
}

QString AppLanguage::rawValue() const {
    switch (value_) {
        case system:
            return QStringLiteral("system");
        case zh:
            return QStringLiteral("zh");
        case ja:
            return QStringLiteral("ja");
        case en:
            // Leaves the switch so that the return below also answers for a value outside the
            // enum.
            break;
    }
    return QStringLiteral("en");
}

QString AppLanguage::displayName() const {
    switch (value_) {
        case system:
            return QStringLiteral("Follow System");
        case zh:
            return QStringLiteral("中文");
        case ja:
            return QStringLiteral("日本語");
        case en:
            break;
    }
    return QStringLiteral("English");
}

AppLanguage AppLanguage::stored() {
    const QVariant value = QSettings().value(settingsKey);
    // Only a string counts; a list or number left under the key by anything else does not.
    const QString raw = value.typeId() == QMetaType::QString ? value.toString() : QString();
    return fromRawValue(raw).value_or(system);
}

void AppLanguage::store() const {
    QSettings settings;
    settings.setValue(settingsKey, rawValue());
    switch (value_) {
        case system:
            // Without this key DialogTranslations falls back to the user's preferred languages; a
            // list left from an earlier choice would keep the dialogs in that language.
            settings.remove(dialogLanguagesKey);
            break;
        case zh:
            settings.setValue(dialogLanguagesKey, QStringList{QStringLiteral("zh-Hans")});
            break;
        case ja:
            settings.setValue(dialogLanguagesKey, QStringList{QStringLiteral("ja")});
            break;
        case en:
            settings.setValue(dialogLanguagesKey, QStringList{QStringLiteral("en")});
            break;
    }
}

Lang AppLanguage::resolved() const {
    switch (value_) {
        case zh:
            return Lang::chinese;
        case ja:
            return Lang::japanese;
        case en:
            return Lang::english;
        case system:
            break;
    }
    return resolve(preferredLanguages());
}

Lang AppLanguage::resolve(const QStringList& preferredLanguages) {
    // {"de-DE", "ja-JP"} gives English, because only "de-de" is looked at, while {"zh-Hant-TW"}
    // gives Chinese by its prefix.
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first().toLower();
    if (first.startsWith(u"zh")) return Lang::chinese;
    if (first.startsWith(u"ja")) return Lang::japanese;
    return Lang::english;
}

QStringList AppLanguage::preferredLanguages() {
    // On Linux the system locale carries LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order.
    return QLocale::system().uiLanguages();
}

size_t qHash(AppLanguage language, size_t seed) {
    // Each case has its own text, so equal choices hash equally, as a QHash key needs.
    return qHash(language.rawValue(), seed);
}

}  // namespace lumetrax
