// Evaluation of a formula together with its partial derivatives in chosen variables, by
// forward-mode dual numbers (Griewank & Walther, "Evaluating Derivatives", ch. 3): one walk of the
// tree carries each node's value and its partials in up to kLanes variables, and more variables
// take more walks. Values are computed by the very expressions of the plain evaluation, so they
// agree bit for bit; the partials of functions come from the rules beside their implementations in
// the function table.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/ColumnFormula.hpp"

namespace lumetrax {

namespace {
namespace formula_derivatives {

using Node = ColumnFormula::Node;

// Partials carried per walk. Eight covers every built-in model in one walk; a node's dual lives in
// its caller's stack frame, so this bounds the stack a deep tree takes too.
constexpr std::size_t kLanes = 8;

struct Dual {
    double v = 0;
    // False when every partial is known to be 0 (numbers, variables not differentiated, and what
    // is built from them alone): then `d` is not read, and no derivative rule is run.
    bool active = false;
    double d[kLanes];
};

template <class T>
const T& as(const Node& node) {
    return *std::get_if<T>(&node.value);
}

// A function's entry for a call node: what the parser resolved, or for a node built by hand the
// table's entry of its name and argument count (none when there is no such entry).
struct Resolved {
    ColumnFormula::Implementation implementation = nullptr;
    ColumnFormula::Derivative derivative = nullptr;
};

Resolved resolve(const Node::Call& call) {
    Resolved r{call.implementation, call.derivative};
    if (r.implementation && r.derivative) return r;
    const auto& table = ColumnFormula::functions();
    auto entry = table.find(call.name);
    if (entry == table.end() || static_cast<std::size_t>(entry->second.arity) != call.arguments.size()) {
        // A node built by hand with an implementation of its own keeps it, without a rule.
        return {r.implementation, nullptr};
    }
    if (!r.implementation) r.implementation = entry->second.implementation;
    // A rule belongs to the table's implementation, not to one supplied by hand.
    if (r.implementation == entry->second.implementation) r.derivative = entry->second.derivative;
    return r;
}

struct DualEvaluation {
    std::span<const double> variables;
    std::span<const std::size_t> with;  // the variables of this walk, at most kLanes
    bool missing = false;

    void none(Dual& out) {
        missing = true;
        out.v = 0;
        out.active = false;
    }

    // out.d = c·in.d, where a zero on either side gives 0 whatever the other holds: a coefficient of
    // 0 (the argument min or if() did not take) stops an infinite partial of that argument (exp(x)
    // at x = 710), and a partial of 0 (the argument does not move with that variable) stays 0
    // through a coefficient that is not finite (the slope of sqrt at 0, of a^b at a = 0).
    static double times(double c, double d) { return c == 0 || d == 0 ? 0.0 : c * d; }
    void scale(double c, const Dual& in, Dual& out) const {
        const std::size_t n = with.size();
        for (std::size_t k = 0; k < n; ++k) out.d[k] = times(c, in.d[k]);
    }
    // out.d += c·in.d, with zeros kept as above.
    void addScaled(double c, const Dual& in, Dual& out) const {
        const std::size_t n = with.size();
        for (std::size_t k = 0; k < n; ++k) out.d[k] += times(c, in.d[k]);
    }
    void nanPartials(Dual& out) const {
        for (std::size_t k = 0; k < with.size(); ++k) out.d[k] = std::numeric_limits<double>::quiet_NaN();
        out.active = true;
    }

    // Combines the partials of a node with arguments `in` (in[0] may be `out` itself) by the local
    // partials c: out.d = Σ c[k]·in[k].d over the active arguments.
    void chain(const Dual* const* in, std::size_t count, const double* c, Dual& out) const {
        bool first = true;
        for (std::size_t k = 0; k < count; ++k) {
            if (!in[k]->active) continue;
            if (first)
                scale(c[k], *in[k], out);
            else
                addScaled(c[k], *in[k], out);
            first = false;
        }
        out.active = !first;
    }

    void run(const Node& node, Dual& out) {
        switch (node.value.index()) {
            case 0:
                out.v = as<Node::Number>(node).value;
                out.active = false;
                return;
            case 1:
                // No cells: a column reference has no value here.
                none(out);
                return;
            case 2: {
                const std::size_t index = as<Node::Variable>(node).index;
                if (index >= variables.size()) return none(out);
                out.v = variables[index];
                bool active = false;
                for (std::size_t k = 0; k < with.size(); ++k) {
                    const bool self = with[k] == index;
                    out.d[k] = self ? 1.0 : 0.0;
                    active = active || self;
                }
                out.active = active;
                return;
            }
            case 3: {
                const Node::Unary& unary = as<Node::Unary>(node);
                run(*unary.operand, out);
                if (unary.op == '-') {
                    out.v = -out.v;
                    if (out.active)
                        for (std::size_t k = 0; k < with.size(); ++k) out.d[k] = -out.d[k];
                }
                return;
            }
            case 4:
                return binary(as<Node::Binary>(node), out);
            case 5:
                return call(as<Node::Call>(node), out);
            case 6:
                // The row number of row 0; no variable moves it.
                out.v = 1;
                out.active = false;
                return;
        }
        none(out);
    }

    void binary(const Node::Binary& node, Dual& out) {
        run(*node.left, out);
        Dual right;
        run(*node.right, right);
        const double a = out.v, b = right.v;
        const std::size_t n = with.size();
        switch (node.op) {
            case '+':
            case '-': {
                const double sign = node.op == '+' ? 1.0 : -1.0;
                out.v = node.op == '+' ? a + b : a - b;
                if (right.active) {
                    if (out.active)
                        for (std::size_t k = 0; k < n; ++k) out.d[k] += sign * right.d[k];
                    else
                        for (std::size_t k = 0; k < n; ++k) out.d[k] = sign * right.d[k];
                    out.active = true;
                }
                return;
            }
            case '*': {
                out.v = a * b;
                const Dual* in[2] = {&out, &right};
                const double c[2] = {b, a};
                chain(in, 2, c, out);
                return;
            }
            case '/': {
                if (b == 0) return none(out);
                const double v = a / b;
                out.v = v;
                // (da − v·db)/b: the quotient rule with the quotient already at hand, divided rather
                // than multiplied by 1/b, which overflows for a subnormal b where the quotient does
                // not; a partial of 0 stays 0 beside an infinite quotient.
                if (out.active && right.active) {
                    for (std::size_t k = 0; k < n; ++k) out.d[k] = (out.d[k] - times(v, right.d[k])) / b;
                } else if (out.active) {
                    for (std::size_t k = 0; k < n; ++k) out.d[k] = out.d[k] / b;
                } else if (right.active) {
                    for (std::size_t k = 0; k < n; ++k) out.d[k] = -times(v, right.d[k]) / b;
                    out.active = true;
                }
                return;
            }
            case '^': {
                const double v = ColumnFormula::power(a, b);
                out.v = v;
                if (out.active || right.active) {
                    static const ColumnFormula::Derivative powRule = ColumnFormula::functions().at("pow").derivative;
                    const double arguments[2] = {a, b};
                    double c[2] = {0, 0};
                    powRule(std::span<const double>(arguments, 2), v, (out.active ? 1u : 0u) | (right.active ? 2u : 0u),
                            c);
                    const Dual* in[2] = {&out, &right};
                    chain(in, 2, c, out);
                }
                return;
            }
            case '<':
                out.v = a < b ? 1.0 : 0.0;
                break;
            case 'l':
                out.v = a <= b ? 1.0 : 0.0;
                break;
            case '>':
                out.v = a > b ? 1.0 : 0.0;
                break;
            case 'g':
                out.v = a >= b ? 1.0 : 0.0;
                break;
            case '=':
                out.v = a == b ? 1.0 : 0.0;
                break;
            case 'n':
                out.v = a == b ? 0.0 : 1.0;
                break;
            case '&':
                out.v = a != 0 && b != 0 ? 1.0 : 0.0;
                break;
            case '|':
                out.v = a != 0 || b != 0 ? 1.0 : 0.0;
                break;
            default:
                return none(out);
        }
        // Comparisons and logic are constant between their jumps.
        out.active = false;
    }

    void call(const Node::Call& node, Dual& out) {
        const Resolved f = resolve(node);
        if (!f.implementation) return none(out);
        // The table's largest arity is 3; the first argument is carried in `out` itself.
        Dual second, third;
        Dual* in[3] = {&out, &second, &third};
        const std::size_t count = std::min<std::size_t>(node.arguments.size(), 3);
        double arguments[3];
        unsigned wanted = 0;
        for (std::size_t k = 0; k < count; ++k) {
            run(node.arguments[k], *in[k]);
            if (missing) return;
            arguments[k] = in[k]->v;
            if (in[k]->active) wanted |= 1u << k;
        }
        const std::span<const double> values(arguments, count);
        const double v = f.implementation(values);
        out.v = v;
        if (wanted == 0) {
            out.active = false;
            return;
        }
        if (!f.derivative) return nanPartials(out);
        double c[3] = {0, 0, 0};
        f.derivative(values, v, wanted, c);
        chain(in, count, c, out);
    }
};

bool differentiable(const Node& node) {
    switch (node.value.index()) {
        case 0:
        case 2:
            return true;
        case 3:
            return differentiable(*as<Node::Unary>(node).operand);
        case 4: {
            const Node::Binary& b = as<Node::Binary>(node);
            static constexpr std::string_view kOperators = "+-*/^<>lg=n&|";
            return kOperators.find(b.op) != std::string_view::npos && differentiable(*b.left) &&
                   differentiable(*b.right);
        }
        case 5: {
            const Node::Call& call = as<Node::Call>(node);
            if (!resolve(call).derivative) return false;
            return std::all_of(call.arguments.begin(), call.arguments.end(), differentiable);
        }
        default:
            // Column references and the row number.
            return false;
    }
}

}  // namespace formula_derivatives
}  // namespace

bool ColumnFormula::hasDerivatives() const {
    return formula_derivatives::differentiable(root);
}

double ColumnFormula::evaluate(std::span<const double> variables, std::span<const std::size_t> with,
                               std::span<double> derivatives) const {
    using formula_derivatives::kLanes;
    const std::size_t count = std::min(with.size(), derivatives.size());
    double value = std::numeric_limits<double>::quiet_NaN();
    // One walk per kLanes variables, and one walk for the value when there are none.
    std::size_t done = 0;
    do {
        const std::size_t lanes = std::min(kLanes, count - done);
        formula_derivatives::DualEvaluation walk{variables, with.subspan(done, lanes)};
        formula_derivatives::Dual out;
        walk.run(root, out);
        value = walk.missing ? std::numeric_limits<double>::quiet_NaN() : out.v;
        for (std::size_t k = 0; k < lanes; ++k) derivatives[done + k] = out.active ? out.d[k] : 0.0;
        done += lanes;
    } while (done < count);
    if (std::isnan(value)) std::fill_n(derivatives.begin(), count, std::numeric_limits<double>::quiet_NaN());
    return value;
}

}  // namespace lumetrax
