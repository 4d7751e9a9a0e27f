// The readers of native-call arguments: texts, options objects and lists by position, column
// values from arrays, column roles by name, column descriptions and colours from hex texts.
#include <cmath>
#include <limits>

#include <QtTest>

#include "app/scripting/ScriptArguments.hpp"
#include "support/QtTestMain.hpp"

namespace script_arguments_test {

using namespace lumetrax;

namespace {

using Numbers = std::vector<std::optional<double>>;
using Texts = std::optional<std::vector<std::optional<std::string>>>;

// One argument of each sort, at positions 0 to 5. The third is absent altogether while the sixth
// is an explicit null; the readers must treat both as nothing.
const NativeArguments mixed{
    ScriptValue("a"),
    ScriptValue(1.0),
    std::nullopt,
    ScriptValue(ScriptList{2.0}),
    ScriptValue(ScriptDict{{"k", 3.0}}),
    ScriptValue(ScriptNull{}),
};

}  // namespace

// The readers under test keep no state and raise no errors: input that does not fit gives an empty
// result or none. Each test calls its reader directly, without a script engine, and compares the
// whole result with its data row.
class ScriptArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    // Each position is read as a text, as a list and as an options object, so a row also shows
    // that the two readers of other types give nothing.
    void positionalReaders_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");  // "-" for none
        QTest::addColumn<bool>("isList");
        QTest::addColumn<bool>("isDict");
        QTest::newRow("text") << 0 << "a" << false << false;
        QTest::newRow("number is no text") << 1 << "-" << false << false;
        QTest::newRow("absent") << 2 << "-" << false << false;
        QTest::newRow("array") << 3 << "-" << true << false;
        QTest::newRow("object") << 4 << "-" << false << true;
        QTest::newRow("null marker") << 5 << "-" << false << false;
        // The list has six entries. A position behind them is read like an absent argument, so a
        // native can ask for optional arguments without checking the count.
        QTest::newRow("past the end") << 9 << "-" << false << false;
    }
    void positionalReaders() {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(bool, isList);
        QFETCH(bool, isDict);
        const auto i = static_cast<std::size_t>(position);
        const auto s = ScriptArguments::str(mixed, i);
        QCOMPARE(s ? QString::fromStdString(*s) : QString("-"), text);
        // An argument of another type gives an empty list and not an error; the same goes for the
        // options object below.
        QCOMPARE(ScriptArguments::list(mixed, i), isList ? ScriptList{2.0} : ScriptList{});
        QCOMPARE(ScriptArguments::dict(mixed, i), isDict ? (ScriptDict{{"k", 3.0}}) : ScriptDict());
    }

    // Numbers and texts are two parallel columns: a cell that is a text has no number at its row.
    // Empty cells at the end are dropped, and texts have no value at all when no cell is a text.
    void columnValues_data() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<std::optional<ScriptValue>>("value");
        QTest::addColumn<Numbers>("numbers");
        QTest::addColumn<Texts>("texts");
        // Five entries become three rows, since both nulls at the end go. "2.5" is read as a
        // number; "abc" stays a text at index 2, with empty places before it so that the rows
        // still line up.
        QTest::newRow("numbers, number texts, a text, trailing nulls")
            << std::optional<ScriptValue>(ScriptList{1.0, "2.5", "abc", ScriptNull{}, ScriptNull{}})
            << Numbers{1.0, 2.5, std::nullopt}
            << Texts(std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "abc"});
        // Values that are not finite become empty cells but keep their row, so 3 and 4 stay at
        // indexes 1 and 3.
        QTest::newRow("not finite") << std::optional<ScriptValue>(ScriptList{nan, 3.0, -inf, 4.0})
                                    << Numbers{std::nullopt, 3.0, std::nullopt, 4.0} << Texts();
        QTest::newRow("empty array") << std::optional<ScriptValue>(ScriptList{}) << Numbers{} << Texts();
        // A text is not split at its comma: anything but an array gives no rows.
        QTest::newRow("not an array") << std::optional<ScriptValue>("1,2") << Numbers{} << Texts();
        QTest::newRow("absent") << std::optional<ScriptValue>() << Numbers{} << Texts();
        // Blanks around a number are allowed, and D is read as an exponent sign, so "1.5D3" is
        // 1500.
        QTest::newRow("blanks around, D exponent")
            << std::optional<ScriptValue>(ScriptList{" 4 ", "1.5D3"}) << Numbers{4.0, 1500.0} << Texts();
        // The comma is taken neither as a decimal point nor as a separator. The cell keeps its
        // text as written and has no number.
        QTest::newRow("decimal comma is a text")
            << std::optional<ScriptValue>(ScriptList{"1,5"}) << Numbers{std::nullopt}
            << Texts(std::vector<std::optional<std::string>>{"1,5"});
        // Arrays and objects inside the list are not unfolded; each takes up one empty cell, so 2
        // stays in the third row.
        QTest::newRow("nested values are empty")
            << std::optional<ScriptValue>(ScriptList{ScriptList{1.0}, ScriptDict{}, 2.0})
            << Numbers{std::nullopt, std::nullopt, 2.0} << Texts();
        // Every entry is empty and so counts as trailing, which leaves no rows rather than two
        // empty ones.
        QTest::newRow("only empties") << std::optional<ScriptValue>(ScriptList{ScriptNull{}, ScriptList{}}) << Numbers{}
                                      << Texts();
        // Packed numbers follow the same rules as a list. Of seven values the last two are dropped
        // and the two in the middle become empty, which leaves five. As -0.0 equals 0.0, the
        // comparison does not show whether the sign is kept.
        QTest::newRow("packed numbers: not finite ones empty, trailing ones dropped")
            << std::optional<ScriptValue>(ScriptNumbers{{1.0, nan, -inf, -0.0, 2.5, nan, inf}})
            << Numbers{1.0, std::nullopt, std::nullopt, -0.0, 2.5} << Texts();
        QTest::newRow("packed numbers, none finite") << std::optional<ScriptValue>(ScriptNumbers{{nan, inf}}) << Numbers{}
                                                     << Texts();
        QTest::newRow("packed numbers, none") << std::optional<ScriptValue>(ScriptNumbers{}) << Numbers{} << Texts();
        // Empty cells before the last text are kept, so "x" stays at index 1. The number column is
        // just as long although it holds no number.
        QTest::newRow("text last, then nulls")
            << std::optional<ScriptValue>(ScriptList{ScriptNull{}, "x", ScriptNull{}})
            << Numbers{std::nullopt, std::nullopt} << Texts(std::vector<std::optional<std::string>>{std::nullopt, "x"});
    }
    void columnValues() {
        QFETCH(std::optional<ScriptValue>, value);
        QFETCH(Numbers, numbers);
        QFETCH(Texts, texts);
        const auto result = ScriptArguments::values(value);
        QCOMPARE(result.numbers, numbers);
        QCOMPARE(result.texts, texts);
    }

    void roles_data() {
        QTest::addColumn<std::optional<std::string>>("name");
        QTest::addColumn<int>("role");  // -1 for none
        // The spellings mix capitals and small letters on purpose, since names are matched without
        // regard to case. Several names lead to one role.
        const std::pair<const char*, ColumnRole> accepted[] = {
            {"x", ColumnRole::x},
            {"Y", ColumnRole::y},
            {"YErr", ColumnRole::yError},
            {"yerror", ColumnRole::yError},
            {"ERROR", ColumnRole::yError},
            {"err", ColumnRole::yError},
            {"xErr", ColumnRole::xError},
            {"XERROR", ColumnRole::xError},
            {"Label", ColumnRole::label},
            {"L", ColumnRole::label},
            {"text", ColumnRole::label},
            {"Disregard", ColumnRole::disregard},
            {"N", ColumnRole::disregard},
            {"none", ColumnRole::disregard},
            {"IGNORE", ColumnRole::disregard},
        };
        for (const auto& [name, role] : accepted)
            QTest::newRow(name) << std::optional<std::string>(name) << static_cast<int>(role);
        QTest::newRow("empty") << std::optional<std::string>("") << -1;
        QTest::newRow("absent") << std::optional<std::string>() << -1;
        // The whole name must match: one letter more than the accepted "xError" gives no role.
        QTest::newRow("stored name of x error is no accepted name") << std::optional<std::string>("xErrors") << -1;
        // Role names are not trimmed, unlike number texts and colours, where blanks around are
        // allowed.
        QTest::newRow("blank around") << std::optional<std::string>(" x") << -1;
    }
    void roles() {
        QFETCH(std::optional<std::string>, name);
        QFETCH(int, role);
        const auto found = ScriptArguments::role(name);
        QCOMPARE(found ? static_cast<int>(*found) : -1, role);
    }

    void columnDescriptions() {
        // The empty cell in the middle shows that "rows" counts places and not filled cells: the
        // result is 3.
        Column column(Uuid::random(), "C", "Signal", "mV", "raw", ColumnRole::yError, Cells{1.0, std::nullopt, 3.0});
        QCOMPARE(ScriptArguments::columnInfo(column), (ScriptDict{{"short", "C"},
                                                                  {"long", "Signal"},
                                                                  {"units", "mV"},
                                                                  {"comments", "raw"},
                                                                  {"role", "yError"},
                                                                  {"formula", ScriptNull{}},
                                                                  {"rows", std::int64_t{3}}}));
        column.formula = "A*2";
        column.role = ColumnRole::xError;
        const ScriptDict info = ScriptArguments::columnInfo(column);
        // The formula's key is there in both cases, with null when there is none, so the size
        // stays at seven and a script can read it without testing for it.
        QCOMPARE(info.size(), std::size_t{7});
        QCOMPARE(info.at("formula"), ScriptValue("A*2"));
        QCOMPARE(info.at("role"), ScriptValue("xError"));
    }

    // A colour is exactly six hexadecimal digits in either case, with at most one # before them
    // and blanks allowed around. Invalid rows have zeros for the channels, which are not compared.
    void colors_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        // Each pair of digits is one channel: 1F is 16 + 15 = 31, 77 is 7 · 16 + 7 = 119 and b4 is
        // 11 · 16 + 4 = 180.
        QTest::newRow("blanks and mixed case") << " \t#1F77b4 " << true << 31 << 119 << 180;
        QTest::newRow("without #") << "ff0080" << true << 255 << 0 << 128;
        // Neither the short form with three digits nor the long one with eight is accepted;
        // nothing is expanded or cut off.
        QTest::newRow("three digits") << "#fff" << false << 0 << 0 << 0;
        QTest::newRow("eight digits") << "1f77b4ff" << false << 0 << 0 << 0;
        QTest::newRow("two #") << "##1f77b4" << false << 0 << 0 << 0;
        QTest::newRow("not hexadecimal") << "#1f77g4" << false << 0 << 0 << 0;
        // Spaces and tabs are trimmed but a line break is not, so it makes the text invalid.
        QTest::newRow("line break is no blank") << "#1f77b4\n" << false << 0 << 0 << 0;
        // Common number parsers accept a leading sign, so this row makes sure that the characters
        // themselves are checked.
        QTest::newRow("sign") << "+1f77b4" << false << 0 << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
    }
    void colors() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        const auto color = ScriptArguments::color(text.toStdString());
        QCOMPARE(color.has_value(), valid);
        // For an invalid text the check above has already decided the row, and there is no colour
        // to look into.
        if (!color) return;
        // Channels run from 0 to 1, so 128 becomes 128 / 255, about 0.502. The text has no part
        // for opacity, which is 1.
        QCOMPARE(*color, RGBAColor(red / 255.0, green / 255.0, blue / 255.0, 1));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ScriptArgumentsTest)

}  // namespace script_arguments_test

#include "ScriptArgumentsTest.moc"
