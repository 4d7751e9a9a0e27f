// MenuTitle: how an item of the program's own menus keeps what its title is made of, so that a
// change of language can compose every title again: the English key (looked up through L10n, or
// shown verbatim for names the user gave), and a prefix and suffix added after the look-up (the
// "✓ " or four spaces of a current choice, the "…" of the statistics items, the parts of a
// journal preset's title), and the name of a command that the title names (Undo's step).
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
inline constexpr const char* argumentProperty = "titleArgument";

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
// Names a command in the title: the look-up of key + " %@" ("Undo %@") filled with the command's
// name, for the key of the command's own title ("Sort and Filter…"); an empty key takes the plain
// title back.
void setArgument(QAction* action, const QString& commandKey, Lang lang);
// A command's name as a title names it: its own title in the language, without the "…" that
// tells a dialog follows.
QString commandName(const QString& key, Lang lang);

QString englishKey(const QAction* action);

}  // namespace lumetrax::MenuTitle
