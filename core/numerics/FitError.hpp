// FitError: the failure of every curve fitter of the numerical core. The cases carry no text meant
// for users; a caller that shows one uses its case name, which is also what() answers.
#pragma once

#include <stdexcept>
#include <string>

namespace lumetrax {

class FitError : public std::runtime_error {
public:
    enum class Case { notEnoughPoints, singular, didNotConverge };

    explicit FitError(Case c);

    static FitError notEnoughPoints() { return FitError(Case::notEnoughPoints); }
    static FitError singular() { return FitError(Case::singular); }
    static FitError didNotConverge() { return FitError(Case::didNotConverge); }

    Case errorCase() const { return case_; }
    // "notEnoughPoints", "singular" or "didNotConverge".
    static std::string caseName(Case c);

    friend bool operator==(const FitError& a, const FitError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

}  // namespace lumetrax
