// BatchConfig: the settings of one batch run (which files, which Y columns, which analysis steps
// with their options, the graph per column, file export and filing in the project tree), with
// ColumnChoice (which Y columns of each worksheet) and FitChoice (the curve fit of each column).
// A plain value: never stored in the project nor written to disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QUrl>

#include "app/state/ExportFormat.hpp"
#include "app/state/HashCombine.hpp"
#include "core/model/AnalysisEnums.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct BatchConfig {
    // Which Y columns of each imported worksheet are processed; the raw value is its identity.
    enum class ColumnChoice { first, all, named };
    static constexpr std::array<ColumnChoice, 3> allColumnChoices{ColumnChoice::first, ColumnChoice::all,
                                                                  ColumnChoice::named};
    static constexpr std::string_view rawValue(ColumnChoice choice) {
        switch (choice) {
            case ColumnChoice::first:
                return "first";
            case ColumnChoice::all:
                return "all";
            case ColumnChoice::named:
                return "named";
        }
        return "first";
    }
    // Exact comparison: "First" gives none.
    static constexpr std::optional<ColumnChoice> columnChoice(std::string_view raw) {
        for (ColumnChoice choice : allColumnChoices)
            if (rawValue(choice) == raw) return choice;
        return std::nullopt;
    }

    // The curve fit run on each column: none, a built-in model, or a user function by name or id.
    struct FitChoice {
        struct None {
            friend bool operator==(None, None) = default;
        };
        std::variant<None, FitModelKind, std::string> value;

        static FitChoice none() { return {None{}}; }
        static FitChoice builtIn(FitModelKind model) { return {model}; }
        static FitChoice custom(std::string name) { return {std::move(name)}; }
        bool isNone() const { return std::holds_alternative<None>(value); }
        const FitModelKind* model() const { return std::get_if<FitModelKind>(&value); }
        const std::string* customName() const { return std::get_if<std::string>(&value); }

        friend bool operator==(const FitChoice&, const FitChoice&) = default;
    };

    std::vector<QUrl> files;
    ColumnChoice columns = ColumnChoice::first;
    std::string columnName;
    bool baseline = false;
    BaselineMethod baselineMethod = BaselineMethod::asymmetricLeastSquares;
    std::int64_t lambdaExponent = 7;
    bool smooth = false;
    std::int64_t window = 11;
    bool normalize = false;
    NormalizeMode normalizeMode = NormalizeMode::maximum;
    bool findPeaks = false;
    double prominence = 5.0;
    FitChoice fit = FitChoice::none();
    bool limitRange = false;
    double rangeMin = 0;
    double rangeMax = 0;
    bool integrate = false;
    std::optional<PlotKind> plotKind = PlotKind::line;
    bool overlay = false;
    std::optional<Uuid> templateID;
    bool exportGraphs = false;
    ExportFormat exportFormat = ExportFormat::png;
    double exportDPI = 600;
    std::optional<QUrl> exportFolder;
    bool folderPerFile = true;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::BatchConfig::ColumnChoice> {
    std::size_t operator()(lumetrax::BatchConfig::ColumnChoice choice) const noexcept {
        return std::hash<std::string_view>{}(lumetrax::BatchConfig::rawValue(choice));
    }
};

template <>
struct std::hash<lumetrax::BatchConfig::FitChoice> {
    std::size_t operator()(const lumetrax::BatchConfig::FitChoice& choice) const noexcept {
        std::size_t seed = std::hash<std::size_t>{}(choice.value.index());
        if (const auto* model = choice.model())
            lumetrax::hashCombine(seed, std::hash<int>{}(static_cast<int>(*model)));
        else if (const auto* name = choice.customName())
            lumetrax::hashCombine(seed, std::hash<std::string>{}(*name));
        return seed;
    }
};
