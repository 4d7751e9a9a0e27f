// The flat program of a formula: compiled from the parsed tree in post-order (each step's
// arguments come before it), run step by step over blocks of rows.
#include "core/model/FormulaProgram.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetrax {

namespace {

using Node = ColumnFormula::Node;

// The caller must already know which alternative the node holds, as the switch in `add` does from
// the variant index. For another alternative get_if returns null, which is dereferenced here
// unchecked.
template <class T>
const T& as(const Node& node) {
    return *std::get_if<T>(&node.value);
}

// c·d for a partial d, where a zero on either side gives 0 whatever the other holds: a local
// partial of 0 (the argument min or if() did not take, the slope of a clamped part) stops an
// infinite partial of that argument (exp(x) at x = 710), and a partial of 0 (a variable the
// argument does not move with) stays 0 through an infinite slope (sqrt at 0), as the dual numbers
// of ColumnFormula do. Written as a selection, so that a loop of it vectorises.
inline double scaled(double c, double d) {
    // The product is formed before the test, so 0 times infinity does produce a NaN here, which
    // the selection then drops in favour of 0. With both sides non-zero, a NaN or an infinity
    // passes through.
    const double product = c * d;
    return c == 0 || d == 0 ? 0.0 : product;
}

// d = c·p over a block, or d += c·p, by the rule of `scaled`.
inline void scaleInto(const double* c, const double* p, double* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) d[i] = scaled(c[i], p[i]);
}

// The target must already hold a first term, written by scaleInto; otherwise the sum would start
// from whatever an earlier block left in the buffer.
inline void addScaledInto(const double* c, const double* p, double* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) d[i] += scaled(c[i], p[i]);
}

}  // namespace

// Per thread: the values of every step over one block, the partials of every step's lanes, the
// local partials of a function per row, and which rows have no value.
struct FormulaProgram::Scratch {
    // One run of kBlock doubles per step, addressed by step index.
    std::vector<double> values;
    // One run of kBlock doubles per lane of each step, at the offsets that `compile` assigns.
    std::vector<double> partials;
    std::vector<double> local[3];
    // Shared by all steps: a step may set a row's flag but does not clear it, so one step without
    // a value makes the whole row missing.
    std::vector<unsigned char> missing;
    // This span and `uniform` point into the caller's data and are set anew by each `evaluate`. A
    // variable is read from one or the other, depending on the perRow flag of its step.
    std::span<const double* const> rows;
    std::span<const double> uniform;
    std::size_t blockStart = 0;

    double* value(std::uint32_t step) { return values.data() + static_cast<std::size_t>(step) * kBlock; }
    // Here j is a position within step.lanes, not the lane number itself; partialAt is already
    // counted in doubles.
    double* partial(const Step& step, std::size_t j) { return partials.data() + step.partialAt + j * kBlock; }
};

// Steps refer to one another by the index returned here.
std::uint32_t FormulaProgram::push(Step step) {
    steps_.push_back(std::move(step));
    return static_cast<std::uint32_t>(steps_.size() - 1);
}

// Appends the steps of a subtree and returns the index of the one that holds its result. For a*b+2
// the order is a, b, a*b, 2, sum, at indices 0 to 4. Lane k stands for the partial with respect to
// variable with[k]. On something that cannot be compiled, ok becomes false but an index is still
// returned, so the recursion carries on and `compile` discards the program at the end.
std::uint32_t FormulaProgram::add(const Node& node, std::span<const bool> perRow, std::span<const std::size_t> with,
                                  bool& ok) {
    Step step;
    // The union of the arguments' lanes, and where each of them comes from.
    const auto joinLanes = [this, &step]() {
        // Arguments with lanes {0,2} and {1,2} give the union {0,1,2}, with from[0] = {0,-1,1} and
        // from[1] = {-1,0,1}. The sorted order matters: the binary search below and the matching
        // of lanes in `evaluate` both depend on it.
        std::vector<std::uint32_t> all;
        for (std::size_t a = 0; a < step.arity; ++a) {
            const auto& lanes = steps_[step.args[a]].lanes;
            all.insert(all.end(), lanes.begin(), lanes.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        step.lanes = all;
        for (std::size_t a = 0; a < step.arity; ++a) {
            const auto& lanes = steps_[step.args[a]].lanes;
            step.from[a].resize(all.size());
            for (std::size_t j = 0; j < all.size(); ++j) {
                const auto at = std::lower_bound(lanes.begin(), lanes.end(), all[j]);
                // -1 records that this argument does not move with the lane, so `run` can leave
                // its term out instead of adding zeros.
                step.from[a][j] =
                    at != lanes.end() && *at == all[j] ? static_cast<std::int32_t>(at - lanes.begin()) : -1;
            }
        }
    };
    // Has to run before joinLanes, which reads the arity and argument indices set here. A step
    // varies by row as soon as one of its arguments does.
    const auto argumentsOf = [this, &step](std::initializer_list<std::uint32_t> args) {
        step.arity = static_cast<std::uint8_t>(args.size());
        std::size_t a = 0;
        for (std::uint32_t arg : args) {
            step.args[a++] = arg;
            step.perRow = step.perRow || steps_[arg].perRow;
        }
    };
    // The case numbers are positions in the node's variant, so reordering its alternatives means
    // renumbering these cases.
    switch (node.value.index()) {
        case 0:
            step.op = Op::number;
            step.number = as<Node::Number>(node).value;
            return push(std::move(step));
        case 2: {
            const std::size_t index = as<Node::Variable>(node).index;
            // An index beyond the given variables does not fail the compilation; the result is a
            // step without a value.
            if (index >= perRow.size()) return push(std::move(step));  // nothing
            step.op = Op::variable;
            step.variable = index;
            step.perRow = perRow[index];
            // With with = {2,0}, variable 0 gets lane 1 and variable 1 gets none. A variable
            // listed twice gets both lanes, and k rises, so the lanes come out sorted.
            for (std::size_t k = 0; k < with.size(); ++k)
                if (with[k] == index) step.lanes.push_back(static_cast<std::uint32_t>(k));
            return push(std::move(step));
        }
        case 3: {
            const Node::Unary& unary = as<Node::Unary>(node);
            const std::uint32_t operand = add(*unary.operand, perRow, with, ok);
            // A sign other than minus adds no step: the operand's own index stands for the whole
            // node.
            if (unary.op != '-') return operand;
            step.op = Op::negate;
            argumentsOf({operand});
            joinLanes();
            return push(std::move(step));
        }
        case 4: {
            const Node::Binary& binary = as<Node::Binary>(node);
            const std::uint32_t left = add(*binary.left, perRow, with, ok);
            const std::uint32_t right = add(*binary.right, perRow, with, ok);
            argumentsOf({left, right});
            // Comparisons and logic are constant between their jumps. They get no lanes, which the
            // steps above them read as a partial of 0.
            bool smooth = true;
            switch (binary.op) {
                case '+':
                    step.op = Op::add;
                    break;
                case '-':
                    step.op = Op::subtract;
                    break;
                case '*':
                    step.op = Op::multiply;
                    break;
                case '/':
                    step.op = Op::divide;
                    break;
                case '^':
                    step.op = Op::power;
                    // The power step shares the derivative rule of the pow function, so x^y and
                    // pow(x,y) have the same partials.
                    step.derivative = ColumnFormula::functions().at("pow").derivative;
                    break;
                case '<':
                    step.op = Op::less, smooth = false;
                    break;
                case 'l':
                    step.op = Op::lessEqual, smooth = false;
                    break;
                case '>':
                    step.op = Op::greater, smooth = false;
                    break;
                case 'g':
                    step.op = Op::greaterEqual, smooth = false;
                    break;
                case '=':
                    step.op = Op::equal, smooth = false;
                    break;
                case 'n':
                    step.op = Op::notEqual, smooth = false;
                    break;
                case '&':
                    step.op = Op::logicalAnd, smooth = false;
                    break;
                case '|':
                    step.op = Op::logicalOr, smooth = false;
                    break;
                default:
                    step.op = Op::nothing, smooth = false;
                    break;
            }
            // A literal exponent 2 turns into a multiplication, avoiding pow. It must be settled
            // before joinLanes, which then sees only the base; the exponent is a number and has no
            // lanes to lose. Its step stays in the program, unread by this one. An exponent such
            // as 1+1 is not a number step and keeps the general power.
            if (step.op == Op::power && steps_[right].op == Op::number && steps_[right].number == 2) {
                step.op = Op::square;
                step.arity = 1;
            }
            if (smooth) joinLanes();
            return push(std::move(step));
        }
        case 5: {
            const Node::Call& call = as<Node::Call>(node);
            ColumnFormula::Implementation implementation = call.implementation;
            ColumnFormula::Derivative derivative = call.derivative;
            const auto& table = ColumnFormula::functions();
            const auto entry = table.find(call.name);
            // The table entry counts only if the argument count matches too; fits also guards each
            // later use of entry, which may be the end iterator.
            const bool fits =
                entry != table.end() && static_cast<std::size_t>(entry->second.arity) == call.arguments.size();
            if (!implementation && fits) implementation = entry->second.implementation;
            // A rule belongs to the table's implementation, not to one supplied by hand.
            if (!(implementation && derivative))
                derivative =
                    fits && implementation == entry->second.implementation ? entry->second.derivative : nullptr;
            // Three is also the size of Scratch::local and of the argument arrays in `run`; a
            // function with more arguments would need all of them enlarged.
            const std::size_t count = std::min<std::size_t>(call.arguments.size(), 3);
            std::uint32_t args[3] = {0, 0, 0};
            for (std::size_t k = 0; k < count; ++k) args[k] = add(call.arguments[k], perRow, with, ok);
            // An unknown function, or one called with the wrong number of arguments, yields a step
            // without a value. Its arguments have been compiled by then, so a cell reference among
            // them still makes the compilation fail.
            if (!implementation) {
                step.op = Op::nothing;
                for (std::size_t k = 0; k < count; ++k) step.perRow = step.perRow || steps_[args[k]].perRow;
                return push(std::move(step));
            }
            step.arity = static_cast<std::uint8_t>(count);
            for (std::size_t k = 0; k < count; ++k) {
                step.args[k] = args[k];
                step.perRow = step.perRow || steps_[args[k]].perRow;
            }
            // Recognised by its implementation, not by its name, so a function supplied by hand
            // under the name exp keeps its own code.
            step.op = table.at("exp").implementation == implementation ? Op::exp : Op::call;
            step.implementation = implementation;
            step.derivative = derivative;
            joinLanes();
            if (!step.lanes.empty() && !derivative) ok = false;  // partials wanted, no rule
            return push(std::move(step));
        }
        default:
            // A cell or the row number: only a worksheet evaluates those.
            ok = false;
            return push(std::move(step));
    }
}

// Returns nullopt if the formula reads something only a worksheet can supply, or if a partial is
// wanted through a function that has no derivative rule.
std::optional<FormulaProgram> FormulaProgram::compile(const ColumnFormula& formula, std::span<const bool> perRow,
                                                      std::span<const std::size_t> with) {
    FormulaProgram program;
    program.lanes_ = with.size();
    bool ok = true;
    program.add(formula.root, perRow, with, ok);
    if (!ok) return std::nullopt;
    std::size_t rows = 0;
    // Lays out the partials once all lanes are known. Steps with 1, 0 and 2 lanes start at 0,
    // kBlock and kBlock, and partialRows_ ends at 3; the step without lanes does not touch its
    // offset.
    for (Step& step : program.steps_) {
        step.partialAt = rows * kBlock;
        rows += step.lanes.size();
    }
    program.partialRows_ = rows;
    return program;
}

// Computes one step for n rows: its values first, then one run of partials per lane. The arguments
// must already hold at least n rows in the scratch. Rows without a value are flagged in missing,
// whose other entries are left alone.
void FormulaProgram::run(const Step& step, std::uint32_t self, std::size_t n, Scratch& s) const {
    double* v = s.value(self);
    const double* a = step.arity > 0 ? s.value(step.args[0]) : nullptr;
    const double* b = step.arity > 1 ? s.value(step.args[1]) : nullptr;
    unsigned char* missing = s.missing.data();
    const std::size_t lanes = step.lanes.size();
    // Null means that the argument does not depend on this lane. Since a step's lanes are the
    // union over its arguments, at least one argument gives a non-null pointer for each lane.
    const auto argPartial = [&](std::size_t arg, std::size_t j) -> const double* {
        const std::int32_t at = step.from[arg][j];
        return at < 0 ? nullptr : s.partial(steps_[step.args[arg]], static_cast<std::size_t>(at));
    };
    switch (step.op) {
        case Op::number:
            std::fill_n(v, n, step.number);
            return;
        case Op::variable: {
            if (step.perRow)
                std::copy_n(s.rows[step.variable] + s.blockStart, n, v);
            else
                std::fill_n(v, n, s.uniform[step.variable]);
            for (std::size_t j = 0; j < lanes; ++j) std::fill_n(s.partial(step, j), n, 1.0);
            return;
        }
        case Op::negate:
            for (std::size_t i = 0; i < n; ++i) v[i] = -a[i];
            for (std::size_t j = 0; j < lanes; ++j) {
                // With a single argument the union is that argument's own lanes, so the pointer
                // cannot be null; square and exp rely on the same fact.
                const double* pa = argPartial(0, j);
                double* d = s.partial(step, j);
                for (std::size_t i = 0; i < n; ++i) d[i] = -pa[i];
            }
            return;
        case Op::add:
        case Op::subtract: {
            const double sign = step.op == Op::add ? 1.0 : -1.0;
            if (step.op == Op::add)
                for (std::size_t i = 0; i < n; ++i) v[i] = a[i] + b[i];
            else
                for (std::size_t i = 0; i < n; ++i) v[i] = a[i] - b[i];
            for (std::size_t j = 0; j < lanes; ++j) {
                const double* pa = argPartial(0, j);
                const double* pb = argPartial(1, j);
                double* d = s.partial(step, j);
                // If pa is null, pb is not, which is why the last branch uses it untested. The
                // same three-way choice serves the product and the quotient.
                if (pa && pb)
                    for (std::size_t i = 0; i < n; ++i) d[i] = pa[i] + sign * pb[i];
                else if (pa)
                    std::copy_n(pa, n, d);
                else
                    for (std::size_t i = 0; i < n; ++i) d[i] = sign * pb[i];
            }
            return;
        }
        case Op::multiply:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] * b[i];
            for (std::size_t j = 0; j < lanes; ++j) {
                const double* pa = argPartial(0, j);
                const double* pb = argPartial(1, j);
                double* d = s.partial(step, j);
                // Product rule b·da + a·db: for x*x at x = 3 it gives 3 + 3 = 6. The first call
                // overwrites the row and the second adds to it, so their order matters.
                if (pa && pb) {
                    scaleInto(b, pa, d, n);
                    addScaledInto(a, pb, d, n);
                } else if (pa) {
                    scaleInto(b, pa, d, n);
                } else {
                    scaleInto(a, pb, d, n);
                }
            }
            return;
        case Op::divide: {
            for (std::size_t i = 0; i < n; ++i) {
                // The 0 is only a filler: the flag makes `evaluate` return NaN for the row, in its
                // value and its partials. This holds even if the quotient is an argument that if()
                // does not select, since all arguments are computed.
                if (b[i] == 0) {
                    missing[i] = 1;
                    v[i] = 0;
                } else {
                    v[i] = a[i] / b[i];
                }
            }
            for (std::size_t j = 0; j < lanes; ++j) {
                const double* pa = argPartial(0, j);
                const double* pb = argPartial(1, j);
                double* d = s.partial(step, j);
                // (da − v·db)/b, with the quotient at hand, divided rather than multiplied by 1/b, which
                // overflows for b below 1/DBL_MAX (a subnormal) where the quotient does not.
                if (pa && pb)
                    for (std::size_t i = 0; i < n; ++i) d[i] = (pa[i] - scaled(v[i], pb[i])) / b[i];
                else if (pa)
                    for (std::size_t i = 0; i < n; ++i) d[i] = pa[i] / b[i];
                else
                    for (std::size_t i = 0; i < n; ++i) d[i] = -scaled(v[i], pb[i]) / b[i];
            }
            return;
        }
        // At a = 3 the partial factor is 2·9/3 = 6. At a = 1e-170 the square underflows to 0, and
        // at 1e200 it overflows; in both cases 2a is used instead and stays finite.
        case Op::square:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] * a[i];
            for (std::size_t j = 0; j < lanes; ++j) {
                const double* pa = argPartial(0, j);
                double* d = s.partial(step, j);
                // The rule of pow at b = 2: b·v/a, or b·a^(b−1) where that would lose digits.
                for (std::size_t i = 0; i < n; ++i)
                    d[i] = scaled(a[i] != 0 && std::isnormal(v[i]) ? 2.0 * v[i] / a[i] : 2.0 * a[i], pa[i]);
            }
            return;
        // A NaN operand makes these comparisons 0, except notEqual, which gives 1. No partials are
        // written, since `add` gives these steps no lanes.
        case Op::less:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] < b[i] ? 1.0 : 0.0;
            return;
        case Op::lessEqual:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] <= b[i] ? 1.0 : 0.0;
            return;
        case Op::greater:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] > b[i] ? 1.0 : 0.0;
            return;
        case Op::greaterEqual:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] >= b[i] ? 1.0 : 0.0;
            return;
        case Op::equal:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] == b[i] ? 1.0 : 0.0;
            return;
        case Op::notEqual:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] == b[i] ? 0.0 : 1.0;
            return;
        // Both sides have already been computed, so there is no short circuit: a division by zero
        // on the right flags the row even when the left is 0. A NaN operand counts as true, being
        // unequal to 0.
        case Op::logicalAnd:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] != 0 && b[i] != 0 ? 1.0 : 0.0;
            return;
        case Op::logicalOr:
            for (std::size_t i = 0; i < n; ++i) v[i] = a[i] != 0 || b[i] != 0 ? 1.0 : 0.0;
            return;
        case Op::exp:
            for (std::size_t i = 0; i < n; ++i) v[i] = std::exp(a[i]);
            for (std::size_t j = 0; j < lanes; ++j) {
                const double* pa = argPartial(0, j);
                double* d = s.partial(step, j);
                // The exponential is its own derivative, so the values just computed serve as the
                // local partials.
                scaleInto(v, pa, d, n);
            }
            return;
        case Op::power:
        case Op::call: {
            const std::size_t count = step.arity;
            const double* in[3] = {a, b, count > 2 ? s.value(step.args[2]) : nullptr};
            // Bit k is set if argument k moves with some lane. For pow(x,3) with x wanted the mask
            // is 1, and the rule skips the logarithm that the exponent's partial would need.
            unsigned wanted = 0;
            for (std::size_t k = 0; k < count; ++k)
                if (!steps_[step.args[k]].lanes.empty()) wanted |= 1u << k;
            double arguments[3];
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t k = 0; k < count; ++k) arguments[k] = in[k][i];
                const std::span<const double> values(arguments, count);
                v[i] = step.op == Op::power ? ColumnFormula::power(arguments[0], arguments[1])
                                            : step.implementation(values);
                // The rule exists whenever a bit is set, because `compile` rejects a function that
                // has lanes but no rule. Entries of c that a rule leaves unwritten stay 0.
                if (wanted != 0) {
                    double c[3] = {0, 0, 0};
                    step.derivative(values, v[i], wanted, c);
                    for (std::size_t k = 0; k < count; ++k) s.local[k][i] = c[k];
                }
            }
            // Chain rule, summed over the arguments. The local partials are computed once per row
            // and reused for each lane; the first contributing argument overwrites the row, the
            // later ones add to it.
            for (std::size_t j = 0; j < lanes; ++j) {
                double* d = s.partial(step, j);
                bool first = true;
                for (std::size_t k = 0; k < count; ++k) {
                    const double* pk = argPartial(k, j);
                    if (!pk) continue;
                    const double* c = s.local[k].data();
                    if (first)
                        scaleInto(c, pk, d, n);
                    else
                        addScaledInto(c, pk, d, n);
                    first = false;
                }
            }
            return;
        }
        case Op::nothing:
            std::fill_n(v, n, 0.0);
            std::fill_n(missing, n, static_cast<unsigned char>(1));
            return;
    }
}

// A per-row variable needs count values behind its pointer in rows; the others are read from
// uniform. The span values needs room for count results. The span partials is either empty or
// holds lanes_ × count entries, lane after lane: row i of lane k is at k·count + i.
void FormulaProgram::evaluate(std::span<const double* const> rows, std::span<const double> uniform, std::size_t count,
                              std::span<double> values, std::span<double> partials) const {
    // All programs on a thread share these buffers, so a function implementation must not call
    // `evaluate` itself: it would overwrite the steps in progress. Old contents need no clearing,
    // as each step writes its rows before a later one reads them.
    thread_local Scratch s;
    const std::size_t stepCount = steps_.size();
    if (s.values.size() < stepCount * kBlock) s.values.resize(stepCount * kBlock);
    if (s.partials.size() < partialRows_ * kBlock) s.partials.resize(partialRows_ * kBlock);
    for (auto& local : s.local)
        if (local.size() < kBlock) local.resize(kBlock);
    if (s.missing.size() < kBlock) s.missing.resize(kBlock);
    s.rows = rows;
    s.uniform = uniform;
    s.blockStart = 0;
    const bool withPartials = !partials.empty();

    // The steps that read no per-row variable, once, then spread over a block.
    s.missing[0] = 0;
    // Such a step depends only on others of its kind, which come earlier, so one row is enough.
    // Spreading it lets per-row steps read it like any other argument.
    for (std::uint32_t j = 0; j < stepCount; ++j) {
        const Step& step = steps_[j];
        if (step.perRow) continue;
        run(step, j, 1, s);
        std::fill_n(s.value(j) + 1, kBlock - 1, s.value(j)[0]);
        for (std::size_t l = 0; l < step.lanes.size(); ++l)
            std::fill_n(s.partial(step, l) + 1, kBlock - 1, s.partial(step, l)[0]);
    }
    // These steps are not run again, so their flag has to be carried into each block: in x + 1/0
    // the quotient is flagged once here and makes all rows missing.
    const unsigned char uniformMissing = s.missing[0];

    // The root is pushed after everything below it, so its result is the last step.
    const std::uint32_t root = static_cast<std::uint32_t>(stepCount - 1);
    const Step& top = steps_[root];
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t n = std::min(kBlock, count - start);
        s.blockStart = start;
        std::fill_n(s.missing.data(), n, uniformMissing);
        for (std::uint32_t j = 0; j < stepCount; ++j)
            if (steps_[j].perRow) run(steps_[j], j, n, s);
        const double* v = s.value(root);
        for (std::size_t i = 0; i < n; ++i)
            values[start + i] = s.missing[i] ? std::numeric_limits<double>::quiet_NaN() : v[i];
        if (!withPartials) continue;
        // Walks the root's sorted lanes alongside all requested ones: with root lanes {0,2} out of
        // 3, lanes 0 and 2 are copied and lane 1 is filled with 0.
        std::size_t j = 0;
        for (std::size_t k = 0; k < lanes_; ++k) {
            double* out = partials.data() + k * count + start;
            if (j < top.lanes.size() && top.lanes[j] == k) {
                std::copy_n(s.partial(top, j), n, out);
                ++j;
            } else {
                std::fill_n(out, n, 0.0);
            }
            // A row without a value has no derivative either, including in the lanes just filled
            // with 0. An infinite value leaves its partials as computed.
            for (std::size_t i = 0; i < n; ++i)
                if (std::isnan(values[start + i])) out[i] = std::numeric_limits<double>::quiet_NaN();
        }
    }
}

}  // namespace lumetrax
