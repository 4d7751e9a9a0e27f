// A formula compiled once into a flat list of steps, evaluated over blocks of rows: each step runs
// its operation over a whole block before the next (no walk of the tree per row), and a step that
// reads no per-row variable (a parameter's reciprocal, say) runs once per call. The partial
// derivatives in chosen variables are carried beside the values, each step holding only those
// that are not 0 by the formula's structure (one Gaussian of a sum of seven depends on three of its
// twenty-three parameters). Values and partials are those of ColumnFormula::evaluate(variables, with,
// derivatives), computed by the same expressions in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/model/ColumnFormula.hpp"

namespace lumetrax {

class FormulaProgram {
public:
    // Rows per block: the scratch of a block stays in the processor's cache.
    static constexpr std::size_t kBlock = 64;

    // `perRow[v]`: variable v takes a value per row (x); the others are the same for every row (a
    // fit's parameters). `with`: the variables whose partials are wanted. None when the formula
    // reads a cell or the row number, or when partials are wanted and some function of the formula
    // has no derivative rule.
    static std::optional<FormulaProgram> compile(const ColumnFormula& formula, std::span<const bool> perRow,
                                                 std::span<const std::size_t> with = {});

    // Over `count` rows: rows[v] points at the count values of each per-row variable v, uniform[v]
    // holds each of the others (entries of per-row variables are not read; both spans one entry per
    // variable). values[i] is the formula at row i, NaN where it has none; where `partials` is given
    // (lanes()·count entries), partials[k·count + i] = ∂values[i]/∂with[k], all NaN where the value
    // is. Safe to call from several threads at once: the scratch is per thread, kept between calls.
    void evaluate(std::span<const double* const> rows, std::span<const double> uniform, std::size_t count,
                  std::span<double> values, std::span<double> partials = {}) const;

    std::size_t lanes() const { return lanes_; }

private:
    enum class Op : std::uint8_t {
        number,
        variable,
        negate,
        add,
        subtract,
        multiply,
        divide,
        power,
        square,  // a^2 with the exponent written as the number 2
        less,
        lessEqual,
        greater,
        greaterEqual,
        equal,
        notEqual,
        logicalAnd,
        logicalOr,
        exp,
        call,
        nothing,  // no value on any row
    };

    struct Step {
        Op op = Op::nothing;
        bool perRow = false;  // reads a per-row variable, directly or through its arguments
        std::uint8_t arity = 0;
        std::uint32_t args[3] = {0, 0, 0};
        double number = 0;
        std::size_t variable = 0;
        ColumnFormula::Implementation implementation = nullptr;
        ColumnFormula::Derivative derivative = nullptr;
        // The lanes (indices into `with`) whose partial is not 0 by structure, ascending; and for
        // each argument, the position of each of those lanes among the argument's, −1 where it has none.
        std::vector<std::uint32_t> lanes;
        std::vector<std::int32_t> from[3];
        std::size_t partialAt = 0;  // where the step's partials start in a block's scratch
    };

    struct Scratch;

    std::uint32_t add(const ColumnFormula::Node& node, std::span<const bool> perRow, std::span<const std::size_t> with,
                      bool& ok);
    std::uint32_t push(Step step);
    void run(const Step& step, std::uint32_t self, std::size_t n, Scratch& s) const;

    std::vector<Step> steps_;
    std::size_t lanes_ = 0;
    std::size_t partialRows_ = 0;  // blocks of partials in a block's scratch
};

}  // namespace lumetrax
