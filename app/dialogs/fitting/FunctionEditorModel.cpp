// The fit function editor's working copy and its edits.
#include "app/dialogs/fitting/FunctionEditorModel.hpp"

#include <algorithm>

#include "app/state/TrimBlanks.hpp"

namespace lumetrax {

namespace {

// Holds a function under edit as two copies: the untouched original, which decides the title, and
// the working copy, which the controls change freely and which may be unusable in between.
// Validity is worked out from the working copy at each call and not stored, so callers ask again
// after an edit. Trimming happens only in the function handed back, so the name being typed keeps
// its blanks.
const std::string userCategory = "User Defined";

}  // namespace

// f_ is copied from original_, not from the argument, which has been moved from by then. This
// relies on original_ being declared before f_.
FunctionEditorModel::FunctionEditorModel(CustomFitFunction original) : original_(std::move(original)), f_(original_) {
    if (f_.builtIn) {
        f_.name += " (copy)";
        f_.category = userCategory;
    }
}

QString FunctionEditorModel::titleKey() const {
    return original_.builtIn ? QStringLiteral("Save a Copy of a Built-in Function")
                             : QStringLiteral("Fitting Function Builder");
}

std::vector<std::string> FunctionEditorModel::categoryOptions() const {
    std::vector<std::string> options = CustomFitFunction::categories();
    if (std::find(options.begin(), options.end(), f_.category) == options.end()) options.push_back(f_.category);
    return options;
}

// With parameters a and b and a formula whose detected names are a and t, the result is a with its
// settings kept and t starting at "1"; b is dropped.
void FunctionEditorModel::detect() {
    std::vector<FitParameter> detected;
    for (const std::string& name : CustomFitFunction::detectParameters(f_.formula)) {
        const auto existing = std::find_if(f_.parameters.begin(), f_.parameters.end(),
                                           [&](const FitParameter& parameter) { return parameter.name == name; });
        detected.push_back(existing != f_.parameters.end() ? *existing : FitParameter(name, "1"));
    }
    f_.parameters = std::move(detected);
}

void FunctionEditorModel::addParameter() {
    f_.parameters.emplace_back("p" + std::to_string(f_.parameters.size() + 1), "1");
}

void FunctionEditorModel::addDerived() {
    f_.derived.emplace_back();
}

void FunctionEditorModel::removeDerived(std::size_t index) {
    // An index past the end is ignored.
    if (index < f_.derived.size()) f_.derived.erase(f_.derived.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<std::string> FunctionEditorModel::validationMessage() const {
    return f_.validate();
}

QString FunctionEditorModel::trimmedName() const {
    return trimBlanks(QString::fromStdString(f_.name));
}

bool FunctionEditorModel::canSave() const {
    return !validationMessage() && !trimmedName().isEmpty();
}

CustomFitFunction FunctionEditorModel::savedFunction() const {
    CustomFitFunction saved = f_;
    saved.name = trimmedName().toStdString();
    return saved;
}

}  // namespace lumetrax
