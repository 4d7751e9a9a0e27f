// The key map of the menu bar and its translation into Qt key sequences.
#include "app/menus/KeyMap.hpp"

#include <array>

namespace lumetrax::KeyMap {

namespace {

// Keeps the menu shortcuts as symbol strings and parses them into Qt key sequences on demand. A
// look-up runs from shortcuts() through primary() and find() to a row, whose keys sequence()
// parses; platformText() uses the same parser for symbols inside running text. The array size is
// written out: a row beyond 42 does not compile, and a size larger than the number of rows leaves
// entries with null pointers at the end.
constexpr std::array<Entry, 42> table{{
    {"File", "New Project", "⌘N"},
    {"File", "New Worksheet", "⇧⌘N"},
    {"File", "New Folder", "⌥⇧⌘N"},
    {"File", "Open Project…", "⌘O"},
    {"File", "Import Data…", "⌘I"},
    {"File", "Save Project", "⌘S"},
    {"File", "Save Project As…", "⇧⌘S"},
    {"File", "Export Graph…", "⌘E"},
    {"File", "Copy Graph", "⌥⌘C"},
    {"Edit", "Undo", "⌘Z"},
    {"Edit", "Redo", "⇧⌘Z"},
    {"Edit", "Paste Data from Clipboard", "⇧⌘V"},
    {"Help", "Lumetrax User Manual", "⌘?"},
    {"Plot", "Line", "⌥⌘1"},
    {"Plot", "Scatter", "⌥⌘2"},
    {"Plot", "Line + Symbol", "⌥⌘3"},
    {"Plot", "Column", "⌥⌘4"},
    {"Plot", "Double-Y Axis", "⌥⌘5"},
    {"Plot", "Stacked Column", "⌥⌘6"},
    {"Plot", "Area", "⌥⌘7"},
    {"Plot", "Stick (drop lines)", "⌥⌘8"},
    {"Plot", "Heatmap / Contour", "⌥⌘9"},
    {"Plot", "Box Plot", "⌥⌘0"},
    {"Plot", "Histogram…", "⌥⌘H"},
    {"Plot", "New Multi-Panel Figure", "⌥⌘L"},
    {"Graph", "Rescale to Show All", "⌘R"},
    {"Graph", "Copy Format", "⌥⇧⌘C"},
    {"Graph", "Paste Format", "⌥⇧⌘V"},
    {"Columns", "Set Column Values…", "⌥⌘="},
    {"Analysis", "Baseline Correction…", "⌥⌘B"},
    {"Analysis", "Find Peaks…", "⌥⌘P"},
    {"Analysis", "Curve Fitting…", "⌥⌘F"},
    {"Analysis", "Multi-Peak Fit…", "⌥⌘M"},
    {"Analysis", "Nonlinear Curve Fit…", "⌥⌘Y"},
    {"Analysis", "Script Window", "⌥⌘K"},
    // The standard items that Linux does not provide by itself, with the platform's usual keys.
    {"File", "Quit Lumetrax", "⌘Q"},
    {"Edit", "Cut", "⌘X"},
    {"Edit", "Copy", "⌘C"},
    {"Edit", "Paste", "⌘V"},
    {"Edit", "Select All", "⌘A"},
    {"Window", "Minimize", "⌘M"},
    {"Window", "Enter Full Screen", "F11"},
}};

// Linear search for an exact match of both titles; the first matching row wins. Item titles are
// compared as UTF-8 because many end in "…", whereas menu names are plain ASCII. The returned
// pointer refers to the static table and stays valid.
const Entry* find(const QString& menu, const QString& item) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (menu == QLatin1String(table[i].menu) && item == QString::fromUtf8(table[i].item)) return &table[i];
    return nullptr;
}

}  // namespace

std::span<const Entry> entries() {
    return table;
}

QKeySequence sequence(const char* keys) {
    const QString text = QString::fromUtf8(keys);
    // The length test leaves a lone "F" to be read as the letter key. "F11" gives n = 11 and
    // Key_F1 + 10, which is Key_F11; "F0" and "F36" fall through and end as an empty sequence.
    if (text.size() >= 2 && text.front() == QLatin1Char('F')) {
        bool ok = false;
        const int n = text.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 35) return QKeySequence(QKeyCombination(Qt::Key(Qt::Key_F1 + n - 1)));
    }
    Qt::KeyboardModifiers modifiers;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QChar(0x2318))
            modifiers |= Qt::ControlModifier;  // ⌘
        else if (c == QChar(0x2325))
            modifiers |= Qt::AltModifier;  // ⌥
        else if (c == QChar(0x21E7))
            modifiers |= Qt::ShiftModifier;  // ⇧
        else
            break;
    }
    // Exactly one character must remain after the modifiers. "⌘" alone and "⌘AB" are refused, and
    // so is an empty text, where 0 is compared with -1 because qsizetype is signed.
    if (i != text.size() - 1) return {};
    // Qt's key codes of the printable ASCII characters are their upper-case character codes.
    const QChar key = text.at(i).toUpper();
    if (key.unicode() < 0x20 || key.unicode() > 0x7e) return {};
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key.unicode())));
}

// Scans the text once, replacing each run of modifier symbols together with the key behind it and
// copying everything else unchanged.
QString platformText(const QString& text) {
    const auto modifierOf = [](QChar c) -> Qt::KeyboardModifiers {
        if (c == QChar(0x2318)) return Qt::ControlModifier;  // ⌘
        if (c == QChar(0x2325)) return Qt::AltModifier;      // ⌥
        if (c == QChar(0x21E7)) return Qt::ShiftModifier;    // ⇧
        return {};
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        Qt::KeyboardModifiers modifiers;
        qsizetype keyAt = i;
        for (; keyAt < text.size() && modifierOf(text.at(keyAt)); ++keyAt) modifiers |= modifierOf(text.at(keyAt));
        if (keyAt == i) {
            out += text.at(i++);
            continue;
        }
        // A text that ends in modifiers yields a null character, which fails both tests below and
        // so reaches the last branch. The hyphen is kept out of the keys because in "⌥-click" it
        // joins words.
        const QChar key = keyAt < text.size() ? text.at(keyAt) : QChar();
        if (key == QChar(0x21A9)) {  // ↩
            out += QKeySequence(QKeyCombination(modifiers, Qt::Key_Return)).toString(QKeySequence::NativeText);
            i = keyAt + 1;
        } else if (key.unicode() > 0x20 && key.unicode() < 0x7f && key != QLatin1Char('-')) {
            // For "(⌘R)" i is 1 and keyAt is 2, so the two characters "⌘R" go to sequence().
            out += sequence(text.mid(i, keyAt - i + 1).toUtf8().constData()).toString(QKeySequence::NativeText);
            i = keyAt + 1;
        } else {
            // Modifiers without a key ("⌥-click", "⌥ 单击"): their names, and the text goes on.
            QString names = QKeySequence(QKeyCombination(modifiers, Qt::Key_A)).toString(QKeySequence::NativeText);
            // The letter A only serves to make Qt spell out the modifiers: "Alt+A" becomes "Alt".
            names.chop(2);  // "+A"
            out += names;
            // Continues at the character after the modifiers, not beyond it, so the "-" of
            // "⌥-click" is copied in the next round.
            i = keyAt;
        }
    }
    return out;
}

// No value means the table has no such row; a row whose keys cannot be parsed would still return a
// value, an empty sequence.
std::optional<QKeySequence> primary(const QString& menu, const QString& item) {
    const Entry* entry = find(menu, item);
    if (!entry) return std::nullopt;
    return sequence(entry->keys);
}

QList<QKeySequence> shortcuts(const QString& menu, const QString& item) {
    const auto key = primary(menu, item);
    if (!key) return {};
    // The table's key stays in front because QAction treats the first shortcut of its list as the
    // primary one.
    QList<QKeySequence> keys{*key};
    if (menu == QLatin1String("Help") && item == QLatin1String("Lumetrax User Manual")) {
        keys.push_back(QKeySequence(Qt::Key_F1));
        keys.push_back(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Question)));
    }
    return keys;
}

}  // namespace lumetrax::KeyMap
