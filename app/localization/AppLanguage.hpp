// AppLanguage: the user's choice of interface language, kept in the settings under
// "LumetraxLanguage", and its resolution into the display language (Lang).
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QString>
#include <QStringList>

#include "app/localization/L10n.hpp"

namespace lumetrax {

class AppLanguage {
public:
    enum Case { system, zh, ja, en };

    // The settings key of the choice, and the key that carries the language of the standard
    // dialogs to the next start (read by DialogTranslations).
    static constexpr const char* settingsKey = "LumetraxLanguage";
    static constexpr const char* dialogLanguagesKey = "AppleLanguages";

    constexpr AppLanguage(Case value = system) : value_(value) {}

    // Exactly "system", "zh", "ja" or "en": case-sensitive, no trimming.
    static std::optional<AppLanguage> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // Every choice, in the order of the language menu.
    static constexpr std::array<AppLanguage, 4> allCases() { return {system, zh, ja, en}; }

    // The label of the choice in the language menu (a key for L10n::text: only "Follow System"
    // has a row, so each language is named in its own language).
    QString displayName() const;

    // The saved choice; a missing or unrecognised value gives `system`.
    static AppLanguage stored();
    // Saves the choice and the language the standard dialogs take at the next start.
    void store() const;

    // The display language, worked out anew at each call so that `system` follows the
    // user's languages.
    Lang resolved() const;
    // The rule for `system`: the first preferred language, lower-cased, by prefix; an empty
    // list counts as English. Later entries are never consulted.
    static Lang resolve(const QStringList& preferredLanguages);
    // The user's preferred languages, most preferred first, as language identifiers.
    static QStringList preferredLanguages();

    constexpr Case value() const { return value_; }
    friend constexpr bool operator==(AppLanguage, AppLanguage) = default;

private:
    Case value_;
};

size_t qHash(AppLanguage language, size_t seed = 0);

}  // namespace lumetrax
