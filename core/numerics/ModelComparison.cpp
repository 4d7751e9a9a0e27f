// Information criteria from residual sums (Gaussian likelihood up to a constant), Akaike weights
// and the extra-sum-of-squares F test for nested models.
#include "core/numerics/ModelComparison.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/numerics/Distributions.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax::ModelComparison {

namespace {

// Holds the numbers for one fit: info fills them, and compare uses them for the weights, the table
// and the F test. k leaves out the residual variance, which info adds only inside the formulas.
struct Criteria {
    double k = 0;
    double aic = 0;
    double aicc = 0;
    double bic = 0;
};

// K counts the residual variance as one more estimated parameter. A perfect fit would put
// ln 0 into the likelihood, so its sum is floored just above zero.
Criteria info(const FitResult& fit, double n) {
    Criteria c;
    c.k = freeParameters(fit);
    const double bigK = c.k + 1;
    // The floor affects only the criteria; the RSS row and the F test in compare use the unfloored
    // sum.
    const double rss = fit.residualSumOfSquares <= 1e-300 ? 1e-300 : fit.residualSumOfSquares;
    const double logLikelihoodTerm = n * std::log(rss / n);
    c.aic = 2 * bigK + logLikelihoodTerm;
    // This is n − K − 1 with K = k + 1. With n = 10 and k = 3, K is 4 and dof is 5, so AICc
    // exceeds AIC by 2·4·5/5 = 8. At n = 5 dof is 0, and AICc becomes NaN instead of dividing by
    // zero.
    const double dof = n - c.k - 2;
    c.aicc = dof > 0 ? c.aic + 2 * bigK * (c.k + 2) / dof : std::numeric_limits<double>::quiet_NaN();
    c.bic = bigK * std::log(n) + logLikelihoodTerm;
    return c;
}

// The criterion the weights and the preference rest on: AICc where it exists, AIC otherwise.
double weightCriterion(const Criteria& c) {
    return std::isfinite(c.aicc) ? c.aicc : c.aic;
}

}  // namespace

int freeParameters(const FitResult& fit) {
    constexpr std::string_view suffix = "(fixed)";
    int count = 0;
    // The length test must come first: for a name shorter than the suffix the unsigned subtraction
    // would wrap, and substr would throw.
    for (const auto& name : fit.parameterNames)
        if (!(name.size() >= suffix.size() && std::string_view(name).substr(name.size() - suffix.size()) == suffix))
            ++count;
    return count;
}

StatTable compare(const FitResult& a, const FitResult& b, const std::string& nameA, const std::string& nameB) {
    // Both fits share one n, the smaller point count, so their criteria differ only through k and
    // RSS.
    const double n = static_cast<double>(std::min(a.pointCount, b.pointCount));
    const Criteria ca = info(a, n);
    const Criteria cb = info(b, n);

    const double crA = weightCriterion(ca);
    const double crB = weightCriterion(cb);
    // Measuring from the lower criterion keeps large values from underflowing both exponentials to
    // 0, which would make the weights 0/0. The better model gets exp(0) = 1; one that is 2 higher
    // gets about 0.368, giving weights of about 0.73 and 0.27.
    const double best = std::min(crA, crB);
    const double ea = std::exp(-(crA - best) / 2);
    const double eb = std::exp(-(crB - best) / 2);
    const double weightA = ea / (ea + eb);
    const double weightB = eb / (ea + eb);

    auto row = [](const char* label, double x, double y) {
        return std::vector<std::string>{label, Stats::fmt(x), Stats::fmt(y)};
    };
    StatTable table;
    table.title = "Model comparison";
    table.header = {"", nameA, nameB};
    table.rows.push_back({"Free parameters", std::to_string(freeParameters(a)), std::to_string(freeParameters(b))});
    table.rows.push_back(row("RSS", a.residualSumOfSquares, b.residualSumOfSquares));
    table.rows.push_back(row("R\u00B2", a.rSquared, b.rSquared));
    table.rows.push_back(row("Adj. R\u00B2", a.adjustedRSquared, b.adjustedRSquared));
    table.rows.push_back(row("AIC", ca.aic, cb.aic));
    table.rows.push_back(row("AICc", ca.aicc, cb.aicc));
    table.rows.push_back(row("BIC", ca.bic, cb.bic));
    table.rows.push_back(row("Akaike weight", weightA, weightB));

    // Equal counts would make kc − ks zero. The roles follow the counts, not the argument order,
    // so kc − ks is positive below.
    if (ca.k != cb.k) {
        const bool aIsComplex = ca.k > cb.k;
        const FitResult& complex = aIsComplex ? a : b;
        const FitResult& simple = aIsComplex ? b : a;
        const double kc = aIsComplex ? ca.k : cb.k;
        const double ks = aIsComplex ? cb.k : ca.k;
        if (n - kc > 0) {
            // With RSS 20 at ks = 2, RSS 10 at kc = 4 and n = 24, this is (10/2)/(10/20) = 10, on
            // 2 and 20 degrees of freedom.
            const double f = ((simple.residualSumOfSquares - complex.residualSumOfSquares) / (kc - ks)) /
                             (complex.residualSumOfSquares / (n - kc));
            const double p = Distributions::fUpper(f, kc - ks, n - kc);
            table.rows.push_back({"F (nested)", Stats::fmt(f), ""});
            table.rows.push_back({"p (nested)", Stats::pFmt(p), ""});
            table.notes.push_back(
                p < 0.05 ? "F test: the model with more parameters fits significantly better (p < 0.05), if the "
                           "models are nested."
                         : "F test: the extra parameters do not improve the fit significantly (p \u2265 0.05), if "
                           "the models are nested.");
        }
    }
    // crA and crB hold AICc where it is finite, so this choice can differ from the AIC row. A tie
    // names model A.
    table.notes.push_back("Lower AIC / BIC is better. Preferred by AIC: " + (crA <= crB ? nameA : nameB) + ".");
    return table;
}

}  // namespace lumetrax::ModelComparison
