// trimBlanks: a name as typed, without the blanks at its ends: tabs and the Unicode space
// separators go, line breaks and other control characters stay (QString::trimmed would take
// those as well).
#pragma once

#include <QChar>
#include <QString>

namespace lumetrax {

inline QString trimBlanks(const QString& text) {
    const auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace lumetrax
