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

QString commandName(const QString& key, Lang lang) {
    QString name = L10n::text(key, lang);
    for (const QString& more : {QStringLiteral("…"), QStringLiteral("...")})
        if (name.endsWith(more)) name.chop(more.size());
    return name.trimmed();
}

void refresh(QAction* action, Lang lang) {
    const QString key = englishKey(action);
    const QString argument = action->property(argumentProperty).toString();
    const QString title =
        argument.isEmpty() ? L10n::text(key, lang)
                           : L10n::format(L10n::text(key + QStringLiteral(" %@"), lang), {commandName(argument, lang)});
    const QString text = shown(action->property(verbatimProperty).toBool()
                                   ? key
                                   : action->property(prefixProperty).toString() + KeyMap::platformText(title) +
                                         action->property(suffixProperty).toString());
    // An unchanged title is not set again, so a retitling that changes nothing notifies no menu.
    if (action->text() != text) action->setText(text);
}

void setPrefix(QAction* action, const QString& prefix, Lang lang) {
    action->setProperty(prefixProperty, prefix);
    refresh(action, lang);
}

void setArgument(QAction* action, const QString& commandKey, Lang lang) {
    action->setProperty(argumentProperty, commandKey);
    refresh(action, lang);
}

QString englishKey(const QAction* action) {
    return action->property(keyProperty).toString();
}

}  // namespace lumetrax::MenuTitle
