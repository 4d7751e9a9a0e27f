/*
 * Exercises the path from worksheets, columns and dates to JSON text and back, together with the
 * strict reader underneath it. encode and decode go between a value and text, write and read
 * between a value and a JSON tree, serialize and parse between a tree and text. Tests of the model
 * start from a richly filled worksheet or from a small valid column that they change in one place.
 * Tests of the reader feed it raw text and partly use the JSON library as the reference. The last
 * group streams cells into a tree while it is written and compares the length with the bound
 * computed for it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/CellLists.hpp"
#include "core/model/Worksheet.hpp"

namespace coding_test {

using namespace lumetrax;

namespace {

// Makes one column for each ColumnRole, so a new role is covered without a change here. The writes
// by index below need at least four roles. The ids are random, so two calls give unequal
// worksheets and a test has to compare with the instance it encoded.
Worksheet everyKindOfColumn() {
    Worksheet w(Uuid::random(), "Book1", "notes\nline 2", {});
    for (auto role : allCases<ColumnRole>()) w.appendColumn(role, "long", "µm", Cells{1.5, std::nullopt, -2e-300});
    // A missing text next to an empty one: the round trip fails if the two are confused.
    w.columns[0].texts = TextCells{std::string("a"), std::nullopt, std::string("")};
    w.columns[1].formula = "col(A)*2";
    w.columns[1].formulaAuto = false;
    w.columns[1].masked = std::vector<std::int64_t>{0, 2};
    w.columns[2].comments = "Ü comment";
    // 5e-324 is the smallest positive double and 1e308 lies near the largest, so both ends of the
    // range have to survive the text.
    w.columns[3].values = Cells{0.1, 1e308, 5e-324};
    w.folderID = Uuid::random();
    return w;
}

// The id is in lower case and the middle cell is null on purpose, as tests below rely on both.
// Optional keys such as texts and masked are absent. Each call parses afresh, so a test may change
// its copy freely.
Json validColumn() {
    return Json::parse(R"({"id":"6ba7b810-9dad-41d1-80b4-00c04fd430c8","shortName":"A","longName":"",
        "units":"","comments":"","role":"x","values":[1,null,2.5]})");
}

}  // namespace

TEST(Coding, WorksheetRoundTripsToAnEqualValue) {
    Worksheet w = everyKindOfColumn();
    std::string text = Coding::encode(w);
    Worksheet back = Coding::decode<Worksheet>(text);
    EXPECT_EQ(back, w);
    // Encoding the result again must give the same text, which also shows a difference that
    // operator== would not look at.
    EXPECT_EQ(Coding::encode(back), text);
}

TEST(Coding, OptionalFieldsAreLeftOutWhenNone) {
    Worksheet w = Worksheet::empty("S");
    Json j = w.toJSON();
    EXPECT_FALSE(j.contains("folderID"));
    EXPECT_FALSE(j["columns"][0].contains("texts"));
    EXPECT_FALSE(j["columns"][0].contains("masked"));
    // An empty list is not none.
    w.columns[0].masked = std::vector<std::int64_t>{};
    Worksheet back = Coding::decode<Worksheet>(Coding::encode(w));
    ASSERT_TRUE(back.columns[0].masked.has_value());
    EXPECT_TRUE(back.columns[0].masked->empty());
}

TEST(Coding, KeysAreWrittenSortedAndIndented) {
    std::string text = Coding::encode(Worksheet::empty("S"));
    // find gives the first occurrence, which for "id" may lie inside a column; the order columns,
    // id, name holds either way.
    EXPECT_LT(text.find("\"columns\""), text.find("\"id\""));
    EXPECT_LT(text.find("\"id\""), text.find("\"name\""));
    // A line break, two spaces and a quote are a key at the first level of a two-space indent.
    EXPECT_NE(text.find("\n  \""), std::string::npos);
}

TEST(Coding, UuidsAreWrittenUpperCaseAndReadInEitherCase) {
    Column c = Coding::read<Column>(validColumn());
    EXPECT_EQ(c.id.string(), "6BA7B810-9DAD-41D1-80B4-00C04FD430C8");
    EXPECT_EQ(c.toJSON()["id"], "6BA7B810-9DAD-41D1-80B4-00C04FD430C8");
    // One digit short, a letter in place of the first hyphen, and a last digit that is not
    // hexadecimal: each gives no value instead of an exception.
    EXPECT_FALSE(Uuid::parse("6ba7b810-9dad-41d1-80b4-00c04fd430c"));
    EXPECT_FALSE(Uuid::parse("6ba7b810x9dad-41d1-80b4-00c04fd430c8"));
    EXPECT_FALSE(Uuid::parse("6ba7b810-9dad-41d1-80b4-00c04fd430cg"));
    Uuid r = Uuid::random();
    EXPECT_EQ(Uuid::parse(r.string()), r);
    // Index 14 is the first digit of the third group, which holds the UUID version; 4 stands for a
    // random one.
    EXPECT_EQ(r.string()[14], '4');
}

// A null keeps its place in the list, so the cells after it stay in their rows.
TEST(Coding, NullCellsReadAsEmpty) {
    Column c = Coding::read<Column>(validColumn());
    ASSERT_EQ(c.values.size(), 3u);
    EXPECT_EQ(c.values[0], 1.0);
    EXPECT_FALSE(c.values[1]);
    EXPECT_EQ(c.values[2], 2.5);
}

TEST(Coding, UnknownKeysAreIgnoredAtEveryDepth) {
    Json sheet = Json::parse(R"({"id":"6BA7B810-9DAD-41D1-80B4-00C04FD430C9","name":"S","notes":"","columns":[],
        "futureKey":{"nested":[1,2]}})");
    Json column = validColumn();
    column["colour"] = "red";
    // Unlike colour, texts is a known key, and its null entry reads as a missing text.
    column["texts"] = Json::array({"a", nullptr});
    sheet["columns"].push_back(column);
    Worksheet w = Coding::read<Worksheet>(sheet);
    ASSERT_EQ(w.columns.size(), 1u);
    EXPECT_EQ(w.columns[0].text(0), "a");
    EXPECT_FALSE(w.columns[0].text(1));
}

struct ReadFailure {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    const char* key;
    Json value;  // null removes the key
};

class ColumnReadFailure : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(ColumnReadFailure, FailsTheWholeRead) {
    const auto& p = GetParam();
    Json sheet = Json::parse(R"({"id":"6BA7B810-9DAD-41D1-80B4-00C04FD430C9","name":"S","notes":"","columns":[]})");
    Json column = validColumn();
    // Since null marks removal, this table cannot hold a key that is present with null;
    // NullForRequiredKeyFails covers that case.
    if (p.value.is_null()) column.erase(p.key);
    else column[p.key] = p.value;
    sheet["columns"].push_back(column);
    try {
        Coding::read<Worksheet>(sheet);
        FAIL() << "read succeeded";
    } catch (const CodingError& e) {
        // rfind from position 0 is a test for the beginning, so the rest of the path, such as the
        // key or the cell, is left open.
        EXPECT_EQ(e.path().rfind("columns[0]", 0), 0u) << e.what();
    }
}

// Role names are matched with their case, and a cell must be a number or null: neither the text
// "2" nor true is converted. A null inside masked fails although it is a legal cell in values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnReadFailure,
    ::testing::Values(ReadFailure{"wrongEnumCase", "role", "X"}, ReadFailure{"unknownRole", "role", "z"},
                      ReadFailure{"textCell", "values", Json::array({1, "2"})},
                      ReadFailure{"boolCell", "values", Json::array({true})},
                      ReadFailure{"missingRole", "role", nullptr}, ReadFailure{"missingValues", "values", nullptr},
                      ReadFailure{"missingId", "id", nullptr}, ReadFailure{"badUuid", "id", "not-a-uuid"},
                      ReadFailure{"numberAsText", "longName", 5},
                      ReadFailure{"fractionalMask", "masked", Json::array({1.5})},
                      ReadFailure{"nullMask", "masked", Json::array({nullptr})},
                      ReadFailure{"boolFormulaAuto", "formulaAuto", "yes"},
                      ReadFailure{"valuesNotAList", "values", Json::object()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Coding, IntegerFieldsTakeIntegralNumbers) {
    Json column = validColumn();
    column["masked"] = Json::array({2.0, 3});
    EXPECT_EQ(Coding::read<Column>(column).masked, (std::vector<std::int64_t>{2, 3}));
    // 1e19 has no fraction but lies above the largest 64-bit signed integer, about 9.22e18.
    column["masked"] = Json::array({1e19});
    EXPECT_THROW(Coding::read<Column>(column), CodingError);
    // This is 2^64 - 1, which fits only an unsigned integer; it must be refused and not wrap round
    // to -1.
    column["masked"] = Json::parse("[18446744073709551615]");
    EXPECT_THROW(Coding::read<Column>(column), CodingError);
}

TEST(Coding, NullForRequiredKeyFails) {
    Json column = validColumn();
    column["units"] = nullptr;
    EXPECT_THROW(Coding::read<Column>(column), CodingError);
}

// JSON has no spelling for NaN or infinity, so anything written in their place would read back as
// something else.
TEST(Coding, NonFiniteNumbersCannotBeWritten) {
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        Worksheet w = everyKindOfColumn();
        w.setValue(bad, 1, 2);
        EXPECT_THROW(Coding::encode(w), CodingError);
        // A tree built by hand is checked at serialisation too.
        Json j = Json::object();
        j["deep"] = Json::array({Json::object({{"x", bad}})});
        EXPECT_THROW(Coding::serialize(j), CodingError);
    }
}

TEST(Coding, MalformedTextGivesAnErrorNotACrash) {
    for (const char* text : {"", "{", "[1,2", "nul", "{\"id\":}", "\xff\xfe", "[1e400]", "[-1e999]"}) EXPECT_THROW(Coding::parse(text), CodingError);
    // Well-formed JSON of the wrong shape has to raise the same error type as broken text.
    EXPECT_THROW(Coding::decode<Worksheet>("[]"), CodingError);
    EXPECT_THROW(Coding::decode<Worksheet>("42"), CodingError);
    // Without a depth limit, a recursive reader could run out of stack on 100,000 open brackets;
    // 100 levels must still be accepted.
    std::string deep(100000, '[');
    EXPECT_THROW(Coding::parse(deep), CodingError);
    std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_NO_THROW(Coding::parse(fine));
}

TEST(Coding, DatesCountFrom2001) {
    Date d = Date::now();
    // 2026 lies between 25 and 30 years after the reference date.
    EXPECT_GT(d.secondsSinceReference, 25 * 365.25 * 86400);
    EXPECT_LT(d.secondsSinceReference, 30 * 365.25 * 86400);
    EXPECT_EQ(Coding::read<Date>(Coding::write(Date{12.5})).secondsSinceReference, 12.5);
}

TEST(Coding, TextsAreEscapedAndAlwaysReadBack) {
    Worksheet w = Worksheet::empty("quote \" back\\slash\nnew\ttab \x01 é 日本 \xff\xfe end \xEF\xBF\xBD");
    std::string text = Coding::encode(w);
    Worksheet back = Coding::decode<Worksheet>(text);
    // Text that is not valid UTF-8 does not come back unchanged: the bytes FF and FE each become
    // one U+FFFD, while the U+FFFD already present stays single.
    EXPECT_EQ(back.name, "quote \" back\\slash\nnew\ttab \x01 é 日本 \xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD");
    // Every kind of value reads back to the same tree.
    Json j = Json::parse(R"({"b": [1, 2.5, -0.0, 1e300, 5e-324, 0.1, [], {}], "a": {"z": null, "y": true}, "s": "\u00e9\n"})");
    EXPECT_EQ(Json::parse(Coding::serialize(j)), j);
    // The input has b before a, and z before y inside a; the text must show a with y first, so
    // keys are sorted at each level.
    EXPECT_NE(Coding::serialize(j).find("\n  \"a\": {\n    \"y\": true,"), std::string::npos);
}

TEST(Coding, ReaderAgreesWithTheLibraryReader) {
    // The integers reach both ends of the signed 64-bit range and the top of the unsigned one. The
    // keys du and dup share a beginning and still count as two.
    const std::vector<std::string> valid{
        R"({"a": [1, -2, 3.5, -0.0, 1e2, 1E-2, 0, 9223372036854775807, -9223372036854775808, 18446744073709551615]})",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u65e5", "\ud83d\ude00", "plain é 日本", ""])",
        R"({"nested": {"x": {"y": [[], {}, [null, true, false]]}}, "b": "k", "a": 1})",
        "  \n\t{ \"du\" : 1 , \"dup\" : 2 }\r\n", "123", "\"text\"", "null", "[1.7976931348623157e308, 5e-324]"};
    for (const auto& text : valid) EXPECT_EQ(Coding::parse(text), Json::parse(text)) << text;
    const std::vector<std::string> invalid{"",       "[",      "[1,]",  "{\"a\" 1}", "01",       "1.",      "-",
                                           ".5",     "+1",     "[1 2]", "\"\\x\"",   "\"\\ud83d\"", "\"a\nb\"", "tru",
                                           "[1e400]", "{\"a\":1}x", "\"\xff\"", "{1: 2}"};
    for (const auto& text : invalid) {
        EXPECT_THROW(Coding::parse(text), CodingError) << text;
        // The library throws its own exception type, so only the refusal is compared, not the
        // error.
        EXPECT_ANY_THROW(Json parsed = Json::parse(text)) << text;
    }
}

struct DuplicateKeyCase {
    const char* text;
    // Keys are joined by dots and list positions stand in brackets from 0. The path is empty when
    // the repeated key is the empty string at the root.
    const char* path;
};

class DuplicateKey : public ::testing::TestWithParam<DuplicateKeyCase> {};

// The library reader would keep the last value; a re-save would then lose the first for good.
TEST_P(DuplicateKey, IsRefusedNamingWhereItStands) {
    try {
        (void)Coding::parse(GetParam().text);
        FAIL() << "accepted " << GetParam().text;
    } catch (const CodingError& e) {
        EXPECT_EQ(e.path(), GetParam().path);
        EXPECT_EQ(e.reason(), "The key appears more than once.");
        const std::string path = GetParam().path;
        // The message is the path, a colon and the reason; an empty path takes its colon with it.
        EXPECT_EQ(std::string(e.what()), (path.empty() ? "" : path + ": ") + "The key appears more than once.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateKey,
    ::testing::Values(DuplicateKeyCase{R"({"worksheets": [], "version": 1, "worksheets": []})", "worksheets"},
                      DuplicateKeyCase{R"({"a": {"b": 1, "c": 2, "b": 1}})", "a.b"},
                      DuplicateKeyCase{R"({"w": [{"x": 1}, {"y": [0, {"k": 1, "k": null}]}]})", "w[1].y[1].k"},
                      DuplicateKeyCase{R"([[], [{"\u0061": 1, "a": 2}]])", "[1][0].a"},
                      DuplicateKeyCase{R"({"": 1, "": 2})", ""}));

// Keys are compared without folding case, trimming spaces or composing accents, so é and e with a
// combining accent stay two keys.
TEST(Coding, KeysDifferingOnlyInCaseOrSpellingAreNotDuplicates) {
    EXPECT_NO_THROW(Coding::parse(R"({"a": 1, "A": 2, "a ": 3, "\u00e9": 4, "e\u0301": 5})"));
}

TEST(Coding, ByteOrderMarkBeforeTheTextIsSkipped) {
    EXPECT_EQ(Coding::parse("\xEF\xBB\xBF{\"a\": [1]}"), Json::parse(R"({"a": [1]})"));
    EXPECT_EQ(Coding::parse("\xEF\xBB\xBF 7"), Json(7));
    // Only one, and only at the very start.
    EXPECT_THROW(Coding::parse("\xEF\xBB\xBF\xEF\xBB\xBF{}"), CodingError);
    EXPECT_THROW(Coding::parse(" \xEF\xBB\xBF{}"), CodingError);
    // Two of the mark's three bytes are not a mark and not valid UTF-8 either.
    EXPECT_THROW(Coding::parse("\xEF\xBB"), CodingError);
}

// The room made once for a text with its cells streamed in holds the text: the tree's own text
// exactly and every cell at the longest a cell is written (a comma, a line break, its indent and
// 24 characters), so that lists of cells all that long fill it but for the comma each list's first
// cell goes without. A list of the same name deeper down is the tree's own; one list of cells is
// empty, one runs past the writer's buffer of 1 MiB.
struct SizeBoundCase {
    const char* name;
    std::vector<std::vector<std::optional<double>>> lists;  // the cells of a[k].v
    // If set, the bound must match the text except for one byte for each list that has cells;
    // otherwise it only has to be large enough.
    bool allLongest;
};

class SizeBound : public ::testing::TestWithParam<SizeBoundCase> {};

TEST_P(SizeBound, HoldsTheText) {
    const SizeBoundCase& c = GetParam();
    std::vector<Cells> lists;
    for (const auto& list : c.lists) lists.emplace_back(list);
    Json tree = Json::parse(R"({"a": [{"v": [], "n": 1}, {"deeper": {"v": []}}, {"v": []}], "b": {"v": []}})");
    std::int64_t total = 0;
    for (const Cells& list : lists) total += static_cast<std::int64_t>(list.size());
    // a[0].v and a[2].v hold cells; a[1] has its list one level deeper, where no cells go.
    const Coding::CellSource source{{"a", "*", "v"},
                                    [&lists](const std::vector<std::size_t>& at) -> const Cells* {
                                        // Position 0 in a takes the first list and position 2 the
                                        // second. Position 1 gives null, as does a list that the
                                        // case does not supply.
                                        const std::size_t k = at.at(0) == 0 ? 0 : 1;
                                        return at.at(0) != 1 && k < lists.size() ? &lists[k] : nullptr;
                                    },
                                    total};
    std::string text;
    // The text arrives in pieces, so they are joined before the lengths are compared.
    Coding::serialize(tree, source, [&text](std::string_view piece) { text.append(piece); });
    const std::size_t bound = Coding::serializedSizeBound(tree, source);
    EXPECT_GE(bound, text.size());
    if (c.allLongest) {
        std::size_t filled = 0;
        for (const Cells& list : lists) filled += list.empty() ? 0 : 1;
        // In oneEmpty just one list has a cell, so the bound is exactly 1 above the length.
        EXPECT_EQ(bound - text.size(), filled);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Coding, SizeBound,
    ::testing::Values(
        SizeBoundCase{
            "longest", {{-2.2250738585072014e-308, -1.7976931348623157e+308}, {-1.2345678901234567e-100}}, true},
        SizeBoundCase{
            "longestPastTheBuffer",
            {std::vector<std::optional<double>>(60'000, -2.2250738585072014e-308), {-1.1125369292536007e-308}},
            true},
        SizeBoundCase{"oneEmpty", {{}, {-2.2250738585072014e-308}}, true},
        SizeBoundCase{"shortAndEmptyCells", {{0.0, std::nullopt, 42.0, 1e-300, 0.1}, {std::nullopt}}, false}),
    [](const ::testing::TestParamInfo<SizeBoundCase>& info) { return std::string(info.param.name); });

}  // namespace coding_test
