// Formula texts from files and the keyboard: parsing arbitrary text either gives a formula or a
// ParseError, never a crash or a hang; any parsed formula evaluates, and the identifier scan of
// the same text finishes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ColumnFormula.hpp"

using lumetrax::ColumnFormula;

namespace {

std::optional<double> cell(std::size_t column, std::size_t row) {
    if ((column + row) % 5 == 4) return std::nullopt;
    return static_cast<double>(row) - 1.5 * static_cast<double>(column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<ColumnFormula::ColumnName> columns{{"A", "Wavelength"}, {"B", "Abs"}, {"C", ""}};
    static const std::vector<std::string> variables{"x", "a", "b", "c"};
    static const std::vector<std::string> none;
    for (const auto* names : {&none, &variables}) {
        try {
            ColumnFormula formula(text, columns, *names);
            for (std::size_t column : formula.referencedColumns())
                if (column >= columns.size()) std::abort();
            for (std::size_t row = 0; row < 4; ++row) {
                auto v = formula.evaluate(row, cell);
                if (v && !std::isfinite(*v)) std::abort();
            }
            const double values[] = {0.5, 2, -1, 3};
            (void)formula.evaluate(std::span<const double>(values));
            (void)formula.evaluate(std::span<const double>(values, 1));
        } catch (const ColumnFormula::ParseError& error) {
            if (error.description().empty()) std::abort();
        }
    }
    (void)ColumnFormula::identifiers(text);
    return 0;
}
