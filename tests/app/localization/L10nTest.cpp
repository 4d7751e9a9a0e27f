// The text look-up: lazy tables, exact keys, English fall-back, placeholders, and the
// conventions every row of the three string tables keeps.
#include <vector>

#include <QSet>
#include <QtTest>

#include "app/localization/L10n.hpp"
#include "support/QtTestMain.hpp"

namespace l10n_test {

using namespace lumetrax;

namespace {

// Checks the text look-up of L10n and the rows of its three string tables. Small tests pin down
// what L10n::text and L10n::format return for chosen inputs, while the whole-table tests walk
// allTables, which pairs each table with its expected row count. conventionFault holds the rules
// for a translation and serves both the sweep over the rows and the test that feeds it bad texts.
// The first two slots depend on their order: they read a count of built tables that lasts for the
// whole process, so no Chinese or Japanese look-up may run before them.
struct NamedTable {
    const char* name;
    L10n::Table table;
    std::size_t size;
};

// The sizes add up to 399 + 186 + 184 = 769, a total the tests below repeat. Whoever adds or
// removes a row has to change its table's size here and both uses of 769.
const NamedTable allTables[] = {
    {"table", L10n::Table::first, 399},
    {"table2", L10n::Table::second, 186},
    {"table3", L10n::Table::third, 184},
};

// Rows whose text is the same in all three languages.
const QSet<QString> sameInEveryLanguage = {
    "Lumetrax",
    "X",
    "Y",
    "Savitzky–Golay",
    "Inferno",
    "Plasma",
    "Viridis",
    "°C → K",
    "K → °C",
    "min → h",
    "Hanning",
    "Hamming",
    "Blackman",
    "Tukey HSD",
    // Names of quantities and methods kept in Latin letters.
    "FWHM",
    "Pseudo-Voigt",
    "Shirley (XPS)",
};

// The ranges take in kana and the ideographs. Full-width punctuation such as 。 (U+3002) or （
// (U+FF08) lies outside them, so "FFT（频谱）" needs no space after the T.
bool isCJK(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF);
}

// ASCII only. The percent sign does not count but the d of %d does, so a Chinese character may
// touch a placeholder on its left and needs a space on its right.
bool isLatinOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// What a translation must keep of its key; empty when it keeps everything.
QString conventionFault(const QString& key, const QString& text) {
    // Without this check an empty text for "Save" would pass: there is no placeholder to compare,
    // no ending to keep and no pair of characters to look at.
    if (text.isEmpty()) return "empty";
    if (text.contains(u'\n') || text.contains(u'\r')) return "line break";
    // The lists are compared in order. format hands out values by position, so a translation that
    // swaps %d and %@ would put each value in the other's place.
    if (L10n::placeholders(text) != L10n::placeholders(key)) return "placeholders differ";
    // The three ending rules look at the key first, so a key without such an ending puts no demand
    // on the text. The ellipsis stays the same character, while the full stop and the colon must
    // become their full-width forms.
    if (key.endsWith(u'…') && !text.endsWith(u'…')) return "lost the ending …";
    if (key.endsWith(u'.') && !text.endsWith(u'。')) return "must end in 。";
    if (key.endsWith(u':') && !text.endsWith(u'：')) return "must end in ：";
    // Looks at each pair of neighbours. "Y误差" fails at Y and 误, while "Y 误差" passes because the
    // space belongs to neither class. A text of one character has no pair.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar a = text[i], b = text[i + 1];
        if ((isCJK(a) && isLatinOrDigit(b)) || (isLatinOrDigit(a) && isCJK(b)))
            return QString("no space between Latin and CJK at \"%1%2\"").arg(a).arg(b);
    }
    // A null string is also empty, which the callers read as no fault.
    return {};
}

}  // namespace

class L10nTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first: nothing has been looked up in this process yet.
    void englishNeverBuildsATable() {
        // Both keys have translations, so a count of zero shows that an English request is
        // answered without a table.
        QCOMPARE(L10n::text("Cancel", Lang::english), QString("Cancel"));
        QCOMPARE(L10n::text("Scripts", Lang::english), QString("Scripts"));
        QCOMPARE(L10n::builtTableCount(), 0);
    }

    // The count grows with the tables searched, not with the languages. Cancel is found after one
    // table is built, Graph needs the second and Scripts the third, although the requests change
    // between Chinese and Japanese on the way.
    void tablesAreBuiltOnFirstNeedAndOnce() {
        QCOMPARE(L10n::text("Cancel", Lang::chinese), QString("取消"));
        QCOMPARE(L10n::builtTableCount(), 1);
        QCOMPARE(L10n::text("Graph", Lang::japanese), QString("グラフ"));
        QCOMPARE(L10n::builtTableCount(), 2);
        // Two hundred more look-ups in both languages add only the third table, which shows that a
        // table once built is used again.
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(L10n::text("Scripts", Lang::chinese), QString("脚本"));
            QCOMPARE(L10n::text("Open Scripts Folder", Lang::japanese), QString("スクリプトフォルダを開く"));
        }
        QCOMPARE(L10n::builtTableCount(), 3);
    }

    // clang-format off
    void lookUp_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("Cancel") << "Cancel" << "取消" << "キャンセル";
        QTest::newRow("OK keeps OK in Japanese") << "OK" << "确定" << "OK";
        QTest::newRow("Done") << "Done" << "完成" << "完了";
        QTest::newRow("done, a separate row") << "done" << "完成" << "完了";
        QTest::newRow("Fit") << "Fit" << "拟合" << "フィット";
        QTest::newRow("fit") << "fit" << "拟合" << "フィット";
        QTest::newRow("error (second table)") << "error" << "误差" << "誤差";
        QTest::newRow("Error (third table)") << "Error" << "误差" << "誤差";
        QTest::newRow("Graph, only in the second table") << "Graph" << "图" << "グラフ";
        QTest::newRow("Scripts, only in the third table") << "Scripts" << "脚本" << "スクリプト";
        QTest::newRow("with ellipsis character") << "Open Project…" << "打开项目…" << "プロジェクトを開く…";
        // A miss returns the key itself, so three equal strings in a row stand for a text that was
        // not found.
        QTest::newRow("three full stops are another key") << "Open Project..." << "Open Project..." << "Open Project...";
        QTest::newRow("case matters") << "cancel" << "cancel" << "cancel";
        QTest::newRow("no trimming") << "Cancel " << "Cancel " << "Cancel ";
        // Here the equal strings are the translation and not a miss: the name is listed in
        // sameInEveryLanguage.
        QTest::newRow("product name") << "Lumetrax" << "Lumetrax" << "Lumetrax";
        QTest::newRow("empty text") << "" << "" << "";
        QTest::newRow("missing text") << "No such text" << "No such text" << "No such text";
        QTest::newRow("manual") << "Lumetrax User Manual" << "Lumetrax 用户手册" << "Lumetrax ユーザーマニュアル";
        QTest::newRow("the file manager as this platform names it") << "Show Example Data in File Manager"
                                                                  << "在文件管理器中显示示例数据"
                                                                  << "サンプルデータをファイルマネージャで表示";
        QTest::newRow("no other platform's file manager") << "Show Example Data in Finder"
                                                        << "Show Example Data in Finder"
                                                        << "Show Example Data in Finder";
        QTest::newRow("language names have no row") << "日本語" << "日本語" << "日本語";
        QTest::newRow("Follow System") << "Follow System" << "跟随系统" << "システムに従う";
        QTest::newRow("full text with path")
            << "Templates are saved in ~/Library/Application Support/Lumetrax and are available in every project. "
               "The starred template is applied to every new graph."
            << "模板保存在 ~/Library/Application Support/Lumetrax 中，可用于所有项目。带星标的模板会应用到每个新图。"
            << "テンプレートは ~/Library/Application Support/Lumetrax に保存され、すべてのプロジェクトで使えます。"
               "星印の付いたテンプレートはすべての新しいグラフに適用されます。";
        QTest::newRow("key with straight quotes")
            << "Refer to columns as col(A) or col(\"Long Name\"); i is the row number. Functions: ln, log, exp, "
               "sqrt, abs, sin, cos, pow(x,y)… Constants: pi, e, h, c, kB, R, F, NA, qe."
            << "用 col(A) 或 col(\"Long Name\") 引用列；i 是行号。函数：ln、log、exp、sqrt、abs、sin、cos、pow(x,y)… "
               "常数：pi、e、h、c、kB、R、F、NA、qe。"
            << "列は col(A) または col(\"Long Name\") で参照します。i は行番号です。関数：ln、log、exp、sqrt、abs、"
               "sin、cos、pow(x,y)… 定数：pi、e、h、c、kB、R、F、NA、qe。";
    }
    // clang-format on
    void lookUp() {
        QFETCH(QString, key);
        QFETCH(QString, chinese);
        QFETCH(QString, japanese);
        QCOMPARE(L10n::text(key, Lang::chinese), chinese);
        QCOMPARE(L10n::text(key, Lang::japanese), japanese);
        // English gives the key back whether or not it has a row, so the data needs no column for
        // it.
        QCOMPARE(L10n::text(key, Lang::english), key);
    }

    void placeholdersSurviveTranslation() {
        const QString key = "Found %d peaks. The list is in worksheet “%@”.";
        for (Lang lang : {Lang::chinese, Lang::japanese}) {
            const QString text = L10n::text(key, lang);
            // The order matters as well as the set, because the next step gives 3 to the first
            // placeholder and the name to the second.
            QCOMPARE(L10n::placeholders(text), (QStringList{"%d", "%@"}));
            const QString filled = L10n::format(text, {3, QString("Peaks of A")});
            QVERIFY(filled.contains("3"));
            QVERIFY(filled.contains("Peaks of A"));
            // Neither value contains a percent sign, so one left over would belong to a
            // placeholder that was not filled.
            QVERIFY(!filled.contains("%"));
        }
    }

    void tableSizes() {
        // Compared table by table, so a row moved to another table is noticed even though the
        // total stays the same.
        for (const NamedTable& t : allTables) QCOMPARE(L10n::rows(t.table).size(), t.size);
    }

    void everyKeyOnceAcrossTheTables() {
        // One set for all three tables, so a key repeated in a different table is caught too.
        // Comparison is by exact text: "Done" and "done" count as two keys.
        QSet<QString> seen;
        for (const NamedTable& t : allTables) {
            for (const L10nRow& row : L10n::rows(t.table)) {
                const QString key = QString::fromUtf8(row.english);
                QVERIFY2(!seen.contains(key), qPrintable(QString("repeated key in %1: %2").arg(t.name, key)));
                seen.insert(key);
            }
        }
        QCOMPARE(seen.size(), 769);
    }

    // Every row is reached through the look-up, and a switch of language changes its text.
    void everyRowIsFoundInEveryLanguage() {
        for (const NamedTable& t : allTables) {
            for (const L10nRow& row : L10n::rows(t.table)) {
                const QString key = QString::fromUtf8(row.english);
                const QString chinese = L10n::text(key, Lang::chinese);
                const QString japanese = L10n::text(key, Lang::japanese);
                // The row is compared with what the look-up returns for its key, so a row hidden
                // by another one with a different text fails here.
                QCOMPARE(chinese, QString::fromUtf8(row.chinese));
                QCOMPARE(japanese, QString::fromUtf8(row.japanese));
                QCOMPARE(L10n::text(key, Lang::english), key);
                // A row is either listed as the same everywhere, and then must equal its key in
                // both languages, or must differ from it in both. OK is the one exception, kept as
                // it is in Japanese only.
                if (sameInEveryLanguage.contains(key)) {
                    QCOMPARE(chinese, key);
                    QCOMPARE(japanese, key);
                } else {
                    QVERIFY2(chinese != key, qPrintable("untranslated (Chinese): " + key));
                    QVERIFY2(japanese != key || key == "OK", qPrintable("untranslated (Japanese): " + key));
                }
            }
        }
    }

    void everyRowKeepsTheConventions() {
        // Counts the texts looked at, two for each row, so that the sweep cannot pass by looping
        // over too few: 2 * 769 = 1538.
        int checked = 0;
        for (const NamedTable& t : allTables) {
            for (const L10nRow& row : L10n::rows(t.table)) {
                const QString key = QString::fromUtf8(row.english);
                QVERIFY2(!key.isEmpty() && !key.contains(u'\n'), row.english);
                for (const char* text : {row.chinese, row.japanese}) {
                    const QString fault = conventionFault(key, QString::fromUtf8(text));
                    QVERIFY2(fault.isEmpty(),
                             qPrintable(QString("%1 | %2: %3").arg(key, QString::fromUtf8(text), fault)));
                    ++checked;
                }
            }
        }
        QCOMPARE(checked, 2 * 769);
    }

    // The checker itself catches each kind of fault.
    // clang-format off
    void conventionCheckerRejects_data() {
        // Each pair breaks a single rule and satisfies the others, so it passes the earlier checks
        // in conventionFault and is stopped by its own.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "Save" << "";
        QTest::newRow("placeholders reordered") << "%d of %@" << "%@ 的 %d";
        QTest::newRow("placeholder lost") << "Peak %d" << "峰";
        QTest::newRow("ellipsis lost") << "Open…" << "打开";
        QTest::newRow("full stop kept") << "Save failed." << "保存失败.";
        QTest::newRow("colon kept") << "Formula:" << "公式:";
        QTest::newRow("Latin touching Chinese") << "Y Error" << "Y误差";
        // D counts as Latin and サ as CJK, so the space missing between them is the fault.
        QTest::newRow("digit touching kana") << "3D Surface" << "3Dサーフェス";
        QTest::newRow("line break") << "Text" << "文\n字";
    }
    // clang-format on
    void conventionCheckerRejects() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Asks only that some fault is reported, not which one, so the wording of the messages may
        // change freely.
        QVERIFY(!conventionFault(key, text).isEmpty());
    }

    // clang-format off
    void format_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in order") << "Row %d, Column %d" << QStringList{"2", "7"} << "Row 2, Column 7";
        QTest::newRow("mixed kinds") << "Levene: F = %@, p = %@, n = %d" << QStringList{"1.5", "0.03", "12"}
                                     << "Levene: F = 1.5, p = 0.03, n = 12";
        // A percent sign followed by a colon or by T is plain text, so the value 9 finds no place
        // and is dropped.
        QTest::newRow("bare percent signs stay") << "Absorbance from transmittance in %: 2 − log(%T)" << QStringList{"9"}
                                                 << "Absorbance from transmittance in %: 2 − log(%T)";
        QTest::newRow("percent before a placeholder") << "95% of %d" << QStringList{"4"} << "95% of 4";
        // Values run out after the second placeholder, and the third stays readable as %d.
        QTest::newRow("missing value keeps the placeholder") << "%d %d %d" << QStringList{"2", "7"} << "2 7 %d";
        QTest::newRow("surplus values ignored") << "plain" << QStringList{"1", "2"} << "plain";
        QTest::newRow("trailing percent") << "100 %" << QStringList{} << "100 %";
        // An inserted value is not scanned again. If it were, x would replace the %@ just put in
        // and the second placeholder would be left over.
        QTest::newRow("value looking like a placeholder") << "%@ and %@" << QStringList{"%@", "x"} << "%@ and x";
    }
    // clang-format on
    void format() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        // The range constructor converts each QString to an L10n::Arg, the type format takes.
        std::vector<L10n::Arg> args(values.begin(), values.end());
        QCOMPARE(L10n::format(pattern, args), expected);
    }

    void formatTakesIntegersAndTexts() {
        // The calls mix integer types and string literals, each of which has to convert to
        // L10n::Arg without a cast at the call.
        QCOMPARE(L10n::format("%d items", {qsizetype(-5)}), QString("-5 items"));
        QCOMPARE(L10n::format("%d of %d", {std::size_t(3), 10LL}), QString("3 of 10"));
        QCOMPARE(L10n::format("“%@”", {"Book1"}), QString("“Book1”"));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(L10nTest)

}  // namespace l10n_test

#include "L10nTest.moc"
