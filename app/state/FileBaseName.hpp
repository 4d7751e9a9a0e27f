// The file name of a URL without its extension: "run 12.csv" gives "run 12". A name whose only
// dot leads it (".lumetrax") has no extension and is kept whole.
#pragma once

#include <QString>
#include <QUrl>

namespace lumetrax {

inline QString fileBaseName(const QUrl& url) {
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

}  // namespace lumetrax
