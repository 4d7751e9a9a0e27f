// The formula line of the fit dialogs.
#include "app/dialogs/fitting/FormulaBody.hpp"

#include <QList>

#include "app/state/TrimBlanks.hpp"

namespace lumetrax {

namespace {

// A left side such as y, y_1 or an identifier in another script. A combining mark counts with
// the letter before it, so a name typed with decomposed accents is still a plain name.
bool isPlainName(const QString& text) {
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.isEmpty()) return false;
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        if (c == U'_' || QChar::isLetterOrNumber(c)) continue;
        if (i > 0 && QChar::isMark(c)) continue;
        return false;
    }
    return true;
}

}  // namespace

QString customFitterBody(const QString& formula) {
    const qsizetype equals = formula.indexOf(QLatin1Char('='));
    if (equals < 0) return formula;
    if (!isPlainName(trimBlanks(formula.left(equals)))) return formula;
    return trimBlanks(formula.mid(equals + 1));
}

}  // namespace lumetrax
