// MenuTitle: how an item of the program's own menus keeps what its title is made of, so that a
// change of language can compose every title again: the English key (looked up through L10n, or
// shown verbatim for names the user gave), and a prefix and suffix added after the look-up (the
// "✓ " or four spaces of a current choice, the "…" of the statistics items, the parts of a
// journal preset's title).
#pragma once

#include <QString>

#include "app/localization/L10n.hpp"

class QAction;

namespace lumetrax::MenuTitle {

// Names of the dynamic properties an item carries.
inline constexpr const char* keyProperty = "englishKey";
inline constexpr const char* prefixProperty = "titlePrefix";
inline constexpr const char* suffixProperty = "titleSuffix";
inline constexpr const char* verbatimProperty = "verbatimTitle";

// The mark of the current one of several choices, and the blank that stands for it elsewhere.
inline const QString checkMark = QStringLiteral("✓ ");
inline const QString noCheckMark = QStringLiteral("    ");

// Stores the parts and sets the title for the language.
void set(QAction* action, const QString& key, Lang lang, const QString& prefix = {}, const QString& suffix = {});
// The same for a name shown as stored, never translated.
void setVerbatim(QAction* action, const QString& name);
// Sets the title again from the stored parts.
void refresh(QAction* action, Lang lang);
// Changes only the prefix, and the title with it.
void setPrefix(QAction* action, const QString& prefix, Lang lang);

QString englishKey(const QAction* action);

}  // namespace lumetrax::MenuTitle
