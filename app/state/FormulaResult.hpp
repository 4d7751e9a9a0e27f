// FormulaResult: the outcome of filling a column from a formula: applied, with the number of
// rows that received a value (empty results not counted), or refused with the message to show
// ("no worksheet", or the formula error's text). AppState names it AppState::FormulaResult.
#pragma once

#include <cstdint>
#include <variant>

#include <QString>

namespace lumetrax {

namespace formula_result {
struct Success {
    std::int64_t rows = 0;
    friend bool operator==(const Success&, const Success&) = default;
};
struct Failure {
    QString message;
    friend bool operator==(const Failure&, const Failure&) = default;
};
}  // namespace formula_result

using FormulaResult = std::variant<formula_result::Success, formula_result::Failure>;

}  // namespace lumetrax
