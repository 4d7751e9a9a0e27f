// The fit functions of the model pickers, library first, then the user's.
#include "app/dialogs/fitting/FitFunctionChoices.hpp"

#include "app/libraries/FitFunctionLibrary.hpp"
#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

std::vector<FitFunctionChoice> fitFunctionChoices(const FitFunctionLibrary& userLibrary) {
    std::vector<FitFunctionChoice> out;
    const auto add = [&out](const CustomFitFunction& function) {
        out.push_back({function.id, QStringLiteral("\u0192 ") + QString::fromStdString(function.name)});
    };
    for (const CustomFitFunction& function : CustomFitFunction::library()) add(function);
    for (const CustomFitFunction& function : userLibrary.userFunctions()) add(function);
    return out;
}

}  // namespace lumetrax
