// The text look-up over the three string tables, each built once on first need.
#include "app/localization/L10n.hpp"

#include <atomic>

#include <QHash>

#include "app/localization/StringsFittingAndLayouts.hpp"
#include "app/localization/StringsStatisticsAndTools.hpp"
#include "app/localization/StringsDataAndPlots.hpp"

namespace lumetrax::L10n {
namespace {

struct Translation {
    QString chinese;
    QString japanese;
};

using Map = QHash<QString, Translation>;

std::atomic<int> builtTables{0};

Map build(std::span<const L10nRow> rows) {
    Map map;
    map.reserve(static_cast<qsizetype>(rows.size()));
    for (const L10nRow& row : rows) {
        // A repeated key is a fault of the data (the tests reject it); the first row keeps it,
        // as the earlier table would win across tables.
        QString key = QString::fromUtf8(row.english);
        if (!map.contains(key))
            map.insert(key, Translation{QString::fromUtf8(row.chinese), QString::fromUtf8(row.japanese)});
    }
    ++builtTables;
    return map;
}

// Function-local statics give the one-time, thread-safe building; a table that is never
// needed is never built.
const Map& map(Table table) {
    switch (table) {
        case Table::first: {
            static const Map first = build(StringsDataAndPlots::rows());
            return first;
        }
        case Table::second: {
            static const Map second = build(StringsFittingAndLayouts::rows());
            return second;
        }
        case Table::third:
            break;
    }
    static const Map third = build(StringsStatisticsAndTools::rows());
    return third;
}

}  // namespace

QString text(const QString& key, Lang lang) {
    if (lang == Lang::english) return key;
    for (Table table : {Table::first, Table::second, Table::third}) {
        const Map& m = map(table);
        auto it = m.constFind(key);
        if (it != m.constEnd()) return lang == Lang::chinese ? it->chinese : it->japanese;
    }
    return key;
}

QString format(const QString& pattern, std::span<const Arg> args) {
    QString out;
    out.reserve(pattern.size());
    auto next = args.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'd' || pattern[i + 1] == u'@')) {
            if (next != args.end()) {
                out += next->text();
                ++next;
            } else {
                out += c;
                out += pattern[i + 1];
            }
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

QStringList placeholders(const QString& text) {
    QStringList found;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && (text[i + 1] == u'd' || text[i + 1] == u'@')) {
            found << text.mid(i, 2);
            ++i;
        }
    }
    return found;
}

std::span<const L10nRow> rows(Table table) {
    switch (table) {
        case Table::first:
            return StringsDataAndPlots::rows();
        case Table::second:
            return StringsFittingAndLayouts::rows();
        case Table::third:
            break;
    }
    return StringsStatisticsAndTools::rows();
}

int builtTableCount() {
    return builtTables.load();
}

}  // namespace lumetrax::L10n
