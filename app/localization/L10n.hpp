// L10n: the one look-up every visible text goes through, English text in, the text of the
// interface language out, and the filling of "%d" / "%@" placeholders after the look-up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include <QString>
#include <QStringList>

#include "app/localization/L10nRow.hpp"

namespace lumetrax {

// The resolved display language. Never stored; see AppLanguage for the user's choice.
enum class Lang { chinese, japanese, english };

namespace L10n {

// The text to show for `key` in `lang`. English returns the key without touching any table;
// otherwise the first table holding exactly this key (case and typographic characters
// included) decides, and a key no table holds is returned unchanged.
QString text(const QString& key, Lang lang);
inline QString text(const char* key, Lang lang) {
    return text(QString::fromUtf8(key), lang);
}

// One value for a placeholder: "%d" takes an integer, "%@" a text. Doubles are formatted by
// the caller (CFormat) and passed as text, so no locale can touch them here.
class Arg {
public:
    Arg(int value) : text_(QString::number(value)) {}
    Arg(long value) : text_(QString::number(value)) {}
    Arg(long long value) : text_(QString::number(value)) {}
    Arg(unsigned value) : text_(QString::number(value)) {}
    Arg(unsigned long value) : text_(QString::number(value)) {}
    Arg(unsigned long long value) : text_(QString::number(value)) {}
    Arg(const QString& value) : text_(value) {}
    Arg(const char* value) : text_(QString::fromUtf8(value)) {}
    Arg(double) = delete;
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Fills the placeholders "%d" and "%@" of a looked-up text from left to right. Any other "%"
// (the tables hold "95%", "%T", "in %") is copied as it stands; a placeholder without a value
// stays as written and surplus values are ignored, so a faulty translation never crashes.
QString format(const QString& pattern, std::span<const Arg> args);
inline QString format(const QString& pattern, std::initializer_list<Arg> args) {
    return format(pattern, std::span<const Arg>(args.begin(), args.size()));
}

// The placeholders of a text in order ("%d", "%@"), as `format` sees them.
QStringList placeholders(const QString& text);

// The three tables in look-up order, for checks of their rows.
enum class Table { first, second, third };
std::span<const L10nRow> rows(Table table);

// How many of the three tables have been built in this process (they are built lazily).
int builtTableCount();

}  // namespace L10n
}  // namespace lumetrax
