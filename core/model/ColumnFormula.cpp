// Parsing, evaluation and identifier scanning of the formula language. The text is handled as
// user-perceived characters (a letter with combining marks is one character) and classified by
// the first code point of each, through ICU.
#include "core/model/ColumnFormula.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/model/CSVNumber.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

namespace {

using Node = ColumnFormula::Node;
using ParseError = ColumnFormula::ParseError;

// Formula texts come from project and library files as well as from the keyboard. Parentheses,
// call arguments, prefix signs and powers recurse in the parser, and every level of the tree
// recurses in evaluation, so both are bounded well below what a thread's stack holds; no
// formula a person writes comes near either limit.
constexpr int kMaxNesting = 256;
constexpr int kMaxHeight = 1000;

std::string messageFor(ParseError::Kind kind, const std::string& text) {
    switch (kind) {
        case ParseError::Kind::unexpected:
            return "Unexpected \u201C" + text + "\u201D";
        case ParseError::Kind::unknownFunction:
            return "Unknown function \u201C" + text + "\u201D";
        case ParseError::Kind::unknownName:
            return "Unknown name \u201C" + text + "\u201D";
        case ParseError::Kind::unknownColumn:
            return "No column \u201C" + text + "\u201D";
        case ParseError::Kind::wrongArgumentCount:
            return "Wrong number of arguments for \u201C" + text + "\u201D";
        case ParseError::Kind::empty:
            return "The formula is empty";
    }
    return {};
}

// One user-perceived character and the first code point, which decides its class.
struct Char {
    std::string_view text;
    char32_t first;
};

std::vector<Char> charactersOf(std::string_view text) {
    std::vector<Char> out;
    std::vector<std::string_view> views = UnicodeText::characters(text);
    out.reserve(views.size());
    for (std::string_view v : views) {
        std::size_t at = 0;
        out.push_back({v, UnicodeText::decodeUtf8(v, at)});
    }
    return out;
}

bool isLetter(const Char& c) {
    return UnicodeText::isLetter(c.first);
}
bool isNumeric(const Char& c) {
    return UnicodeText::isNumeric(c.first);
}
bool isWhiteSpace(const Char& c) {
    return UnicodeText::isWhiteSpace(c.first);
}
bool isIdentifierPart(const Char& c) {
    return isLetter(c) || isNumeric(c) || c.text == "_";
}
bool isIdentifierStart(const Char& c) {
    return isLetter(c) || c.text == "_";
}

// Invalid UTF-8 becomes U+FFFD so that every character, and every message quoting one, is text.
std::string repairedUtf8(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return UnicodeText::toUtf8(UnicodeText::toUtf32(text));
    return std::string(text);
}

// Lower case as a look-up key: canonically equivalent spellings find the same entry.
std::string lowerKey(std::string_view name) {
    return UnicodeText::nfc(UnicodeText::lowercased(name));
}

// "C = col(A)*2" and "y=2*x" are read from after the "="; a text whose part before the first "="
// is not a plain name stays whole. With `refuseDoubleEquals`, "a == b" stays whole as well.
std::string_view afterAssignmentPrefix(std::string_view text, bool refuseDoubleEquals) {
    if (text.find('=') == std::string_view::npos) return text;
    std::vector<Char> chars = charactersOf(text);
    for (std::size_t k = 0; k < chars.size(); ++k) {
        if (chars[k].text != "=") continue;
        if (refuseDoubleEquals && k + 1 < chars.size() && chars[k + 1].text == "=") return text;
        std::size_t offset = static_cast<std::size_t>(chars[k].text.data() - text.data());
        std::string_view prefix = UnicodeText::trimBlanks(text.substr(0, offset));
        if (prefix.empty()) return text;
        for (const Char& c : charactersOf(prefix))
            if (!isIdentifierPart(c)) return text;
        return text.substr(offset + 1);
    }
    return text;
}

// One pass that builds the result afresh: replacing in place would move the rest of the text at
// every occurrence, quadratic in a long formula full of them.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; at != std::string::npos; at = text.find(from, done)) {
        out.append(text, done, at - done);
        out.append(to);
        done = at + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

// Typographic and full-width operators as typed on other keyboards, in this order ("**" before
// the comparisons so that nothing produced later is rewritten again).
void normalise(std::string& text) {
    static constexpr std::pair<std::string_view, std::string_view> replacements[] = {
        {"\u00D7", "*"}, {"\u00F7", "/"}, {"\uFF08", "("},  {"\uFF09", ")"},  {"\uFF0C", ","},
        {"\u2212", "-"}, {"**", "^"},     {"\u2264", "<="}, {"\u2265", ">="}, {"\u2260", "!="},
    };
    for (const auto& [from, to] : replacements) replaceAll(text, from, to);
}

class Parser {
public:
    Parser(std::string text, const std::vector<ColumnFormula::ColumnName>& columns,
           const std::vector<std::string>& variables)
        : text_(std::move(text)), chars_(charactersOf(text_)), columns_(columns), variables_(variables) {}

    Node parseAll() {
        Tree tree = parseOr();
        skipWhite();
        if (!atEnd()) throw ParseError::unexpected(std::string(chars_[pos_].text));
        return std::move(tree.node);
    }

private:
    struct Tree {
        Node node;
        int height = 1;
    };

    // Counts one level of parser recursion for as long as it lives.
    class Nesting {
    public:
        Nesting(Parser& parser, std::string_view opening) : parser_(parser) {
            if (parser_.nesting_ >= kMaxNesting) throw ParseError::unexpected(std::string(opening));
            ++parser_.nesting_;
        }
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    bool atEnd() const { return pos_ >= chars_.size(); }
    bool at(std::string_view c, std::size_t ahead = 0) const {
        return pos_ + ahead < chars_.size() && chars_[pos_ + ahead].text == c;
    }
    std::string currentText() const { return atEnd() ? std::string("end") : std::string(chars_[pos_].text); }
    void skipWhite() {
        while (!atEnd() && isWhiteSpace(chars_[pos_])) ++pos_;
    }
    void expectClosing() {
        if (!at(")")) throw ParseError::unexpected(currentText());
        ++pos_;
    }

    static Tree checked(Node node, int height, std::string_view where) {
        if (height > kMaxHeight) throw ParseError::unexpected(std::string(where));
        return {std::move(node), height};
    }
    static Tree binary(char op, Tree left, Tree right, std::string_view written) {
        int height = 1 + std::max(left.height, right.height);
        Node node{Node::Binary{op, std::make_shared<const Node>(std::move(left.node)),
                               std::make_shared<const Node>(std::move(right.node))}};
        return checked(std::move(node), height, written);
    }

    // Level 1: "||", left to right.
    Tree parseOr() {
        Tree left = parseAnd();
        for (;;) {
            skipWhite();
            if (!(at("|") && at("|", 1))) return left;
            pos_ += 2;
            left = binary('|', std::move(left), parseAnd(), "||");
        }
    }

    // Level 2: "&&", left to right.
    Tree parseAnd() {
        Tree left = parseComparison();
        for (;;) {
            skipWhite();
            if (!(at("&") && at("&", 1))) return left;
            pos_ += 2;
            left = binary('&', std::move(left), parseComparison(), "&&");
        }
    }

    // Level 3: at most one comparison, so "1 < 2 < 3" stops before the second "<".
    Tree parseComparison() {
        Tree left = parseAdditive();
        skipWhite();
        char op = 0;
        std::size_t length = 2;
        if (at("<")) {
            op = at("=", 1) ? 'l' : '<';
            length = at("=", 1) ? 2 : 1;
        } else if (at(">")) {
            op = at("=", 1) ? 'g' : '>';
            length = at("=", 1) ? 2 : 1;
        } else if (at("=") && at("=", 1)) {
            op = '=';
        } else if (at("!") && at("=", 1)) {
            op = 'n';
        }
        if (op == 0) return left;
        std::string written = std::string(chars_[pos_].text) + (length == 2 ? "=" : "");
        pos_ += length;
        return binary(op, std::move(left), parseAdditive(), written);
    }

    // Level 4: "+" and "-", left to right.
    Tree parseAdditive() {
        Tree left = parseMultiplicative();
        for (;;) {
            skipWhite();
            char op = at("+") ? '+' : at("-") ? '-' : 0;
            if (op == 0) return left;
            ++pos_;
            left = binary(op, std::move(left), parseMultiplicative(), std::string(1, op));
        }
    }

    // Level 5: "*" and "/", left to right.
    Tree parseMultiplicative() {
        Tree left = parseSigned();
        for (;;) {
            skipWhite();
            char op = at("*") ? '*' : at("/") ? '/' : 0;
            if (op == 0) return left;
            ++pos_;
            left = binary(op, std::move(left), parseSigned(), std::string(1, op));
        }
    }

    // Level 6: repeatable prefix signs.
    Tree parseSigned() {
        skipWhite();
        char op = at("-") ? '-' : at("+") ? '+' : 0;
        if (op == 0) return parsePower();
        ++pos_;
        std::string written(1, op);
        Nesting nesting(*this, written);
        Tree operand = parseSigned();
        int height = operand.height + 1;
        return checked(Node{Node::Unary{op, std::make_shared<const Node>(std::move(operand.node))}}, height, written);
    }

    // Level 7: a primary, then optionally "^" and a level-6 operand, so the power groups to the
    // right and accepts a sign on its right (2^-1).
    Tree parsePower() {
        Tree base = parsePrimary();
        skipWhite();
        if (!at("^")) return base;
        ++pos_;
        Nesting nesting(*this, "^");
        return binary('^', std::move(base), parseSigned(), "^");
    }

    Tree parsePrimary() {
        skipWhite();
        if (atEnd()) throw ParseError::unexpected("end");
        if (at("(")) {
            ++pos_;
            Nesting nesting(*this, "(");
            Tree inner = parseOr();
            skipWhite();
            expectClosing();
            return inner;
        }
        const Char& c = chars_[pos_];
        if (isNumeric(c) || c.text == ".") return parseNumber();
        if (isIdentifierStart(c)) return parseIdentifier();
        throw ParseError::unexpected(std::string(c.text));
    }

    // Numbers carry no sign. The collected text must be a complete C-form number, which rules
    // out "1.2.3", a lone "." and numerals of other scripts.
    Tree parseNumber() {
        std::string collected;
        while (!atEnd() && (isNumeric(chars_[pos_]) || at("."))) collected += chars_[pos_++].text;
        if (at("e") || at("E")) {
            std::size_t k = pos_ + 1;
            std::string_view sign;
            if (k < chars_.size() && (chars_[k].text == "+" || chars_[k].text == "-")) sign = chars_[k++].text;
            if (k < chars_.size() && isNumeric(chars_[k])) {
                collected += 'e';
                collected += sign;
                pos_ = k;
                while (!atEnd() && isNumeric(chars_[pos_])) collected += chars_[pos_++].text;
            }
        }
        // Out-of-range numbers are refused rather than read as an infinity.
        std::optional<double> value = CSVParser::number(collected);
        if (!value) throw ParseError::unexpected(collected);
        return {Node{Node::Number{*value}}, 1};
    }

    Tree parseIdentifier() {
        std::string name;
        while (!atEnd() && isIdentifierPart(chars_[pos_])) name += chars_[pos_++].text;
        skipWhite();
        if (!at("(")) return {resolveName(name), 1};
        ++pos_;
        if (lowerKey(name) == "col") return {parseColumnReference(), 1};
        return parseCall(name);
    }

    // After "name(": the arguments come first, so an error inside them is reported before an
    // unknown name or a wrong count.
    Tree parseCall(const std::string& name) {
        std::vector<Node> arguments;
        int height = 0;
        skipWhite();
        if (at(")")) {
            ++pos_;
        } else {
            Nesting nesting(*this, "(");
            for (;;) {
                Tree argument = parseOr();
                height = std::max(height, argument.height);
                arguments.push_back(std::move(argument.node));
                skipWhite();
                if (!at(",")) break;
                ++pos_;
            }
            expectClosing();
        }
        const auto& table = ColumnFormula::functions();
        auto entry = table.find(lowerKey(name));
        if (entry == table.end()) throw ParseError::unknownFunction(name);
        if (static_cast<std::size_t>(entry->second.arity) != arguments.size())
            throw ParseError::wrongArgumentCount(name);
        Node node{
            Node::Call{entry->first, std::move(arguments), entry->second.implementation, entry->second.derivative}};
        return checked(std::move(node), height + 1, ")");
    }

    // After "col(": a quoted name is taken as written, a bare one runs to the first ")" and is
    // trimmed.
    Node parseColumnReference() {
        skipWhite();
        std::string name;
        if (at("\"") || at("'") || at("\u201C")) {
            std::string closing = at("\u201C") ? std::string("\u201D") : std::string(chars_[pos_].text);
            ++pos_;
            while (!atEnd() && chars_[pos_].text != closing) name += chars_[pos_++].text;
            if (atEnd()) throw ParseError::unexpected("end");
            ++pos_;
        } else {
            while (!atEnd() && !at(")")) name += chars_[pos_++].text;
            name = std::string(UnicodeText::trimBlanks(name));
        }
        skipWhite();
        expectClosing();
        return Node{Node::Column{resolveColumn(name)}};
    }

    // Canonically equivalent texts have the same composed form, so each name is composed once
    // and looked up by hashing; the first entry of a spelling keeps it.
    using NameIndex = std::unordered_map<std::string, std::size_t>;

    template <class Key>
    static NameIndex indexOf(std::size_t count, Key key) {
        NameIndex index;
        index.reserve(count);
        for (std::size_t k = 0; k < count; ++k) index.emplace(UnicodeText::nfc(key(k)), k);
        return index;
    }

    static std::optional<std::size_t> find(const NameIndex& index, const std::string& name) {
        auto it = index.find(UnicodeText::nfc(name));
        return it == index.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }

    // Short name ignoring case, then long name exactly, then long name ignoring case; within
    // each pass the first column in worksheet order wins. The indexes are made at the first
    // column reference, so that formulas without any cost nothing.
    std::size_t resolveColumn(const std::string& name) {
        if (!columnIndexes_) {
            const auto& c = columns_;
            columnIndexes_ = {
                indexOf(c.size(), [&](std::size_t k) { return UnicodeText::uppercased(c[k].shortName); }),
                indexOf(c.size(), [&](std::size_t k) { return c[k].longName; }),
                indexOf(c.size(), [&](std::size_t k) { return UnicodeText::lowercased(c[k].longName); }),
            };
        }
        const auto& [shortUpper, longExact, longLower] = *columnIndexes_;
        if (auto k = find(shortUpper, UnicodeText::uppercased(name))) return *k;
        if (auto k = find(longExact, name)) return *k;
        if (auto k = find(longLower, UnicodeText::lowercased(name))) return *k;
        throw ParseError::unknownColumn(name);
    }

    // A variable hides a constant of the same name; "i" is the row number only without variables.
    Node resolveName(const std::string& name) {
        if (!variables_.empty()) {
            if (!variableIndex_)
                variableIndex_ = indexOf(variables_.size(), [&](std::size_t k) { return variables_[k]; });
            if (auto k = find(*variableIndex_, name)) return Node{Node::Variable{*k}};
        }
        if (variables_.empty() && name == "i") return Node{Node::Row{}};
        const auto& constants = ColumnFormula::constants();
        auto constant = constants.find(UnicodeText::nfc(name));
        if (constant != constants.end()) return Node{Node::Number{constant->second}};
        throw ParseError::unknownName(name);
    }

    std::string text_;  // owns the characters' text
    std::vector<Char> chars_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
    const std::vector<ColumnFormula::ColumnName>& columns_;
    const std::vector<std::string>& variables_;
    std::optional<std::array<NameIndex, 3>> columnIndexes_;
    std::optional<NameIndex> variableIndex_;
};

Node parseFormula(std::string_view text, const std::vector<ColumnFormula::ColumnName>& columns,
                  const std::vector<std::string>& variables, bool assignmentPrefix = true) {
    std::string working = repairedUtf8(text);
    std::string formula(assignmentPrefix ? afterAssignmentPrefix(working, true) : std::string_view(working));
    if (UnicodeText::trimBlanks(formula).empty()) throw ParseError::empty();
    normalise(formula);
    return Parser(std::move(formula), columns, variables).parseAll();
}

template <class T>
const T& as(const Node& node) {
    return *std::get_if<T>(&node.value);
}

// One evaluation. Every operator and function gives none when an operand is none, so the result
// is none exactly when some node met on the way is none: a flag for the whole walk replaces
// optional values at every node, which keeps the inner loop of fits cheap.
struct Evaluation {
    std::size_t row;
    std::span<const double> variables;
    ColumnFormula::CellValue value;
    bool missing = false;

    double none() {
        missing = true;
        return 0;
    }

    double run(const Node& node) {
        switch (node.value.index()) {
            case 0:
                return as<Node::Number>(node).value;
            case 1: {
                std::optional<double> cell = value(as<Node::Column>(node).index, row);
                return cell ? *cell : none();
            }
            case 2: {
                std::size_t index = as<Node::Variable>(node).index;
                return index < variables.size() ? variables[index] : none();
            }
            case 3: {
                const Node::Unary& unary = as<Node::Unary>(node);
                double operand = run(*unary.operand);
                return unary.op == '-' ? -operand : operand;
            }
            case 4: {
                const Node::Binary& binary = as<Node::Binary>(node);
                double a = run(*binary.left);
                double b = run(*binary.right);
                switch (binary.op) {
                    case '+':
                        return a + b;
                    case '-':
                        return a - b;
                    case '*':
                        return a * b;
                    case '/':
                        return b == 0 ? none() : a / b;
                    case '^':
                        return ColumnFormula::power(a, b);
                    case '<':
                        return a < b ? 1.0 : 0.0;
                    case 'l':
                        return a <= b ? 1.0 : 0.0;
                    case '>':
                        return a > b ? 1.0 : 0.0;
                    case 'g':
                        return a >= b ? 1.0 : 0.0;
                    case '=':
                        return a == b ? 1.0 : 0.0;
                    case 'n':
                        return a == b ? 0.0 : 1.0;
                    case '&':
                        return a != 0 && b != 0 ? 1.0 : 0.0;
                    case '|':
                        return a != 0 || b != 0 ? 1.0 : 0.0;
                    default:
                        return none();
                }
            }
            case 5: {
                const Node::Call& call = as<Node::Call>(node);
                ColumnFormula::Implementation implementation = call.implementation;
                // The parser resolves the implementation and checks the count; a node built by
                // hand is looked up here, and one that does not fit the table has no value.
                if (!implementation) {
                    const auto& table = ColumnFormula::functions();
                    auto entry = table.find(call.name);
                    if (entry == table.end() || static_cast<std::size_t>(entry->second.arity) != call.arguments.size())
                        return none();
                    implementation = entry->second.implementation;
                }
                // The table's largest arity is 3.
                double arguments[3];
                std::size_t count = std::min<std::size_t>(call.arguments.size(), 3);
                for (std::size_t k = 0; k < count; ++k) {
                    arguments[k] = run(call.arguments[k]);
                    if (missing) return 0;
                }
                return implementation(std::span<const double>(arguments, count));
            }
            case 6:
                return static_cast<double>(row) + 1;
        }
        return none();
    }
};

void collectColumns(const Node& node, std::set<std::size_t>& out) {
    if (const auto* column = std::get_if<Node::Column>(&node.value)) {
        out.insert(column->index);
    } else if (const auto* unary = std::get_if<Node::Unary>(&node.value)) {
        collectColumns(*unary->operand, out);
    } else if (const auto* binary = std::get_if<Node::Binary>(&node.value)) {
        collectColumns(*binary->left, out);
        collectColumns(*binary->right, out);
    } else if (const auto* call = std::get_if<Node::Call>(&node.value)) {
        for (const Node& argument : call->arguments) collectColumns(argument, out);
    }
}

}  // namespace

ColumnFormula::ParseError::ParseError(Kind kind, std::string text)
    : std::runtime_error(messageFor(kind, text)), kind_(kind), text_(std::move(text)) {}

ColumnFormula::ColumnFormula(std::string_view text, const std::vector<ColumnName>& columns,
                             const std::vector<std::string>& variables)
    : root(parseFormula(text, columns, variables)), source(text), variableNames(variables) {}

ColumnFormula::ColumnFormula(WholeText, std::string_view text, const std::vector<ColumnName>& columns)
    : root(parseFormula(text, columns, {}, false)), source(text) {}

ColumnFormula ColumnFormula::condition(std::string_view text, const std::vector<ColumnName>& columns) {
    return ColumnFormula(WholeText{}, text, columns);
}

std::optional<double> ColumnFormula::eval(const Node& node, std::size_t row, std::span<const double> variables,
                                          CellValue value) {
    Evaluation evaluation{row, variables, value};
    double result = evaluation.run(node);
    if (evaluation.missing) return std::nullopt;
    return result;
}

double ColumnFormula::evaluate(std::span<const double> variables) const {
    static constexpr auto noCells = [](std::size_t, std::size_t) -> std::optional<double> { return std::nullopt; };
    return eval(root, 0, variables, noCells).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<double> ColumnFormula::evaluate(std::size_t row, CellValue value) const {
    std::optional<double> result = eval(root, row, {}, value);
    if (!result || !std::isfinite(*result)) return std::nullopt;
    return result;
}

std::set<std::size_t> ColumnFormula::referencedColumns() const {
    std::set<std::size_t> out;
    collectColumns(root, out);
    return out;
}

std::vector<std::string> ColumnFormula::identifiers(std::string_view text) {
    std::string working = repairedUtf8(text);
    std::vector<Char> chars = charactersOf(afterAssignmentPrefix(working, false));
    std::vector<std::string> out;
    // Composed forms of the names found so far: a name canonically equivalent to an earlier one
    // is the same name.
    std::unordered_set<std::string> seen;
    const std::size_t n = chars.size();
    for (std::size_t k = 0; k < n;) {
        const Char& c = chars[k];
        if (isNumeric(c) || c.text == ".") {
            while (k < n && (isNumeric(chars[k]) || chars[k].text == ".")) ++k;
            if (k < n && (chars[k].text == "e" || chars[k].text == "E")) {
                std::size_t j = k + 1;
                if (j < n && (chars[j].text == "+" || chars[j].text == "-")) ++j;
                if (j < n && isNumeric(chars[j])) {
                    k = j;
                    while (k < n && isNumeric(chars[k])) ++k;
                }
            }
        } else if (isIdentifierStart(c)) {
            std::string name;
            while (k < n && isIdentifierPart(chars[k])) name += chars[k++].text;
            std::size_t next = k;
            while (next < n && isWhiteSpace(chars[next])) ++next;
            if (next < n && chars[next].text == "(") {
                // A col(...) reference's contents are names of columns, not identifiers; a
                // function's arguments are scanned like the rest.
                if (lowerKey(name) == "col") {
                    k = next;
                    while (k < n && chars[k].text != ")") ++k;
                    if (k < n) ++k;
                }
            } else if (seen.insert(UnicodeText::nfc(name)).second) {
                out.push_back(std::move(name));
            }
        } else {
            ++k;
        }
    }
    return out;
}

bool operator==(const ColumnFormula::Node& a, const ColumnFormula::Node& b) {
    return a.value == b.value;
}

bool operator==(const ColumnFormula::Node::Unary& a, const ColumnFormula::Node::Unary& b) {
    return a.op == b.op && *a.operand == *b.operand;
}

bool operator==(const ColumnFormula::Node::Binary& a, const ColumnFormula::Node::Binary& b) {
    return a.op == b.op && *a.left == *b.left && *a.right == *b.right;
}

bool operator==(const ColumnFormula::Node::Call& a, const ColumnFormula::Node::Call& b) {
    return a.name == b.name && a.arguments == b.arguments;
}

}  // namespace lumetrax
