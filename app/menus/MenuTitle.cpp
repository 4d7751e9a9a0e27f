// Titles of the program's own menu items, composed from their stored parts.
#include "app/menus/MenuTitle.hpp"

#include <QAction>
#include <QVariant>

#include "app/menus/KeyMap.hpp"

namespace lumetrax::MenuTitle {

void set(QAction* action, const QString& key, Lang lang, const QString& prefix, const QString& suffix) {
    action->setProperty(keyProperty, key);
    action->setProperty(prefixProperty, prefix);
    action->setProperty(suffixProperty, suffix);
    refresh(action, lang);
}

namespace {
// Menus read "&" as the mark of a keyboard mnemonic; a title shows it only doubled.
QString shown(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
}  // namespace

void setVerbatim(QAction* action, const QString& name) {
    action->setProperty(keyProperty, name);
    action->setProperty(verbatimProperty, true);
    action->setText(shown(name));
}

void refresh(QAction* action, Lang lang) {
    const QString key = englishKey(action);
    const QString text =
        shown(action->property(verbatimProperty).toBool()
                  ? key
                  : action->property(prefixProperty).toString() + KeyMap::platformText(L10n::text(key, lang)) +
                        action->property(suffixProperty).toString());
    // An unchanged title is not set again, so a retitling that changes nothing notifies no menu.
    if (action->text() != text) action->setText(text);
}

void setPrefix(QAction* action, const QString& prefix, Lang lang) {
    action->setProperty(prefixProperty, prefix);
    refresh(action, lang);
}

QString englishKey(const QAction* action) {
    return action->property(keyProperty).toString();
}

}  // namespace lumetrax::MenuTitle
