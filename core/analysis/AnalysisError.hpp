// AnalysisError: why one analysis run produced nothing. The cases carry no user-facing wording;
// the application chooses it. what() answers the case name, or for fitFailed the carried text.
#pragma once

#include <stdexcept>
#include <string>

namespace lumetrax {

class AnalysisError : public std::runtime_error {
public:
    enum class Case { fitFailed, notEnoughPoints, noPeaks, peaksOutOfRange };

    // A fit failed or an option makes the analysis impossible; `text` says why.
    static AnalysisError fitFailed(std::string text) { return {Case::fitFailed, std::move(text)}; }
    static AnalysisError notEnoughPoints() { return {Case::notEnoughPoints, {}}; }
    static AnalysisError noPeaks() { return {Case::noPeaks, {}}; }
    // None of the typed peak centres lies inside the data's x range.
    static AnalysisError peaksOutOfRange() { return {Case::peaksOutOfRange, {}}; }

    Case errorCase() const { return case_; }
    // The reason of fitFailed; empty for the other cases.
    const std::string& text() const { return text_; }

    static std::string caseName(Case c);

    friend bool operator==(const AnalysisError& a, const AnalysisError& b) {
        return a.case_ == b.case_ && a.text_ == b.text_;
    }

private:
    AnalysisError(Case c, std::string text);

    Case case_;
    std::string text_;
};

}  // namespace lumetrax
