// FormulaResult: the outcome of filling a column from a formula: applied, with the number of
// rows that received a value (empty results not counted), refused with the message to show
// ("no worksheet", or the formula error's text), or cancelled by the user while a long fill ran,
// with nothing to show and nothing written. AppState names it AppState::FormulaResult.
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
struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
}  // namespace formula_result

using FormulaResult = std::variant<formula_result::Success, formula_result::Failure, formula_result::Cancelled>;

}  // namespace lumetrax
