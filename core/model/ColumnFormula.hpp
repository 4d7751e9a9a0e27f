// ColumnFormula: the one expression language of the program (formula columns, row filters, fit
// models, initial-value expressions, derived quantities). A text is parsed once into an immutable
// tree against column and variable names, then evaluated per worksheet row or per set of variable
// values. The function and constant tables live in FormulaFunctions.cpp; the evaluation that
// carries derivatives (forward-mode dual numbers, for the Jacobians of fits) in FormulaDerivatives.cpp.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace lumetrax {

struct ColumnFormula {
    // A column as the parser sees it; the list is in worksheet column order.
    struct ColumnName {
        std::string shortName;
        std::string longName;
    };

    // Parse failures; `description()` (also `what()`) is the message shown to the user unchanged.
    class ParseError : public std::runtime_error {
    public:
        enum class Kind { unexpected, unknownFunction, unknownName, unknownColumn, wrongArgumentCount, empty };

        ParseError(Kind kind, std::string text);

        // `text` is the offending character, the collected number text, or "end".
        static ParseError unexpected(std::string text) { return {Kind::unexpected, std::move(text)}; }
        static ParseError unknownFunction(std::string name) { return {Kind::unknownFunction, std::move(name)}; }
        static ParseError unknownName(std::string name) { return {Kind::unknownName, std::move(name)}; }
        static ParseError unknownColumn(std::string name) { return {Kind::unknownColumn, std::move(name)}; }
        static ParseError wrongArgumentCount(std::string name) { return {Kind::wrongArgumentCount, std::move(name)}; }
        static ParseError empty() { return {Kind::empty, {}}; }

        Kind kind() const { return kind_; }
        const std::string& text() const { return text_; }
        std::string description() const { return what(); }

        friend bool operator==(const ParseError& a, const ParseError& b) {
            return a.kind_ == b.kind_ && a.text_ == b.text_;
        }

    private:
        Kind kind_;
        std::string text_;
    };

    using Implementation = double (*)(std::span<const double> arguments);
    // The local partial derivatives of a function: partials[k] = ∂f/∂arguments[k] at the arguments,
    // where `value` is the implementation's value there. Only the entries whose bit is set in
    // `wanted` (bit k for argument k) need be written; the others are not read.
    using Derivative = void (*)(std::span<const double> arguments, double value, unsigned wanted, double* partials);

    // One entry of the function table: the implementation reads exactly `arity` values.
    struct Function {
        int arity;
        Implementation implementation;
        Derivative derivative = nullptr;
    };

    // The parsed tree. Children are shared and never modified, so copying a formula is cheap.
    struct Node {
        struct Number {
            double value;
            friend bool operator==(const Number&, const Number&) = default;
        };
        struct Column {
            std::size_t index;
            friend bool operator==(const Column&, const Column&) = default;
        };
        struct Variable {
            std::size_t index;
            friend bool operator==(const Variable&, const Variable&) = default;
        };
        // op is '-' or '+'.
        struct Unary {
            char op;
            std::shared_ptr<const Node> operand;
            friend bool operator==(const Unary& a, const Unary& b);
        };
        // op: + - * / ^ < > and l (<=), g (>=), = (==), n (!=), & (&&), | (||).
        struct Binary {
            char op;
            std::shared_ptr<const Node> left;
            std::shared_ptr<const Node> right;
            friend bool operator==(const Binary& a, const Binary& b);
        };
        // name is the lower-case key of the function table; implementation is that entry's,
        // resolved at parse time so that evaluation does no look-up.
        struct Call {
            std::string name;
            std::vector<Node> arguments;
            Implementation implementation = nullptr;
            Derivative derivative = nullptr;
            // Compares name and arguments; the implementation follows from the name.
            friend bool operator==(const Call& a, const Call& b);
        };
        struct Row {
            friend bool operator==(const Row&, const Row&) = default;
        };

        std::variant<Number, Column, Variable, Unary, Binary, Call, Row> value;

        // Structural equality of whole trees.
        friend bool operator==(const Node& a, const Node& b);
    };

    // A non-owning reference to the caller's cell-value function (column index, row index) ->
    // value or none. It binds to any callable without allocating; it must not outlive the call.
    class CellValue {
    public:
        using Plain = std::optional<double> (*)(std::size_t column, std::size_t row);

        CellValue(Plain function) noexcept  // NOLINT: implicit by design
            : plain_(function), call_([](const CellValue& self, std::size_t column, std::size_t row) {
                  return self.plain_(column, row);
              }) {}

        template <class F>
        requires(
            !std::is_same_v<std::remove_cvref_t<F>, CellValue> && !std::is_function_v<std::remove_reference_t<F>> &&
            std::is_invocable_r_v<std::optional<double>, const std::remove_reference_t<F>&, std::size_t, std::size_t>)
            CellValue(F&& function)
        noexcept  // NOLINT: implicit by design
            : object_(static_cast<const void*>(std::addressof(function))),
              call_([](const CellValue& self, std::size_t column, std::size_t row) -> std::optional<double> {
                  return (*static_cast<const std::remove_reference_t<F>*>(self.object_))(column, row);
              }) {}

        std::optional<double> operator()(std::size_t column, std::size_t row) const {
            return call_(*this, column, row);
        }

    private:
        const void* object_ = nullptr;
        Plain plain_ = nullptr;
        std::optional<double> (*call_)(const CellValue&, std::size_t, std::size_t);
    };

    Node root;
    std::string source;  // the text as given, assignment prefix included
    std::vector<std::string> variableNames;

    // Throws ParseError.
    ColumnFormula(std::string_view text, const std::vector<ColumnName>& columns,
                  const std::vector<std::string>& variables = {});

    // A row condition over columns, parsed whole: conditions have no assignment prefix, so that
    // "B = 1" is an error instead of becoming the formula "1", true in every row.
    // Throws ParseError.
    static ColumnFormula condition(std::string_view text, const std::vector<ColumnName>& columns);

    // Evaluates a node for one row (0 for the first) with the given variable values; none means
    // no value (a missing cell or variable value, a division by zero).
    static std::optional<double> eval(const Node& node, std::size_t row, std::span<const double> variables,
                                      CellValue value);

    // Row 0, these variable values, no cells; none becomes NaN.
    double evaluate(std::span<const double> variables) const;
    // One row, no variable values; none, NaN and infinities give none.
    std::optional<double> evaluate(std::size_t row, CellValue value) const;

    // True when every operator and function of the tree has a derivative rule; column references
    // and the row number have none.
    bool hasDerivatives() const;
    // The value bit for bit as evaluate(variables) gives it, and
    // derivatives[j] = ∂value/∂variables[with[j]] for j < min(with.size(), derivatives.size()), by
    // forward-mode dual numbers: one pass over the tree per eight variables, nothing allocated.
    // Where the value is NaN every derivative is NaN. At a kink or a tie the derivative is that of
    // the branch the value is taken from: abs at 0 from the right (abs'(0) = 1, also at -0), min and
    // max of equal arguments from the argument they return, if() from the branch chosen; hypot and
    // atan2 at the origin give 0. Piecewise constant functions (round, floor, ceil, sign, step,
    // comparisons, && and ||) have derivative 0. A partial that is exactly 0 stays 0 through a
    // function whose own derivative is infinite there (sqrt(a*x) at x = 0 has ∂/∂a = 0), and 0^b
    // has ∂/∂b = 0.
    double evaluate(std::span<const double> variables, std::span<const std::size_t> with,
                    std::span<double> derivatives) const;

    // a^b (the operator and pow alike): a square as the product a·a, which is correctly rounded and
    // costs a multiplication; any other power by std::pow.
    static double power(double a, double b) { return b == 2 ? a * a : std::pow(a, b); }

    // Indices (positions in the parser's column list) of every column the tree reads.
    std::set<std::size_t> referencedColumns() const;

    // The bare identifiers of a formula text in order of first occurrence, found without parsing:
    // function names and col(...) references are passed over.
    static std::vector<std::string> identifiers(std::string_view text);

    // Function names in lower case; built once, read-only afterwards.
    static const std::map<std::string, Function, std::less<>>& functions();
    // Constant names, case-sensitive; built once, read-only afterwards.
    static const std::map<std::string, double, std::less<>>& constants();

    friend bool operator==(const ColumnFormula&, const ColumnFormula&) = default;

private:
    struct WholeText {};
    ColumnFormula(WholeText, std::string_view text, const std::vector<ColumnName>& columns);
};

}  // namespace lumetrax
