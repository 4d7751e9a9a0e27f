// The user's fit models, merged with the built-in models, and their file.
#include "app/libraries/FitFunctionLibrary.hpp"

#include <algorithm>

#include "core/model/UnicodeText.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

namespace {

// The messages are matched to the fields of the struct by position, so their order matters: file
// unreadable at start, saving failed, saving withheld to protect the unreadable file.
LibraryFile::Messages fitFunctionMessages() {
    return {
        QStringLiteral("Your fit functions could not be read from “%@”, so the list of your fit functions starts "
                       "empty. The file is kept: before the list is next saved, it is copied beside it under a "
                       "name ending in “-unreadable”.\n%@"),
        QStringLiteral(
            "Your fit functions could not be saved to “%@”. The change is kept until the program quits.\n%@"),
        QStringLiteral("Your fit functions were not saved: “%@” could not be read at start and could not be copied "
                       "aside, so it was left as it is. The change is kept until the program quits.\n%@"),
    };
}

// Compares exactly, so categories that differ only in case count as two.
bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

FitFunctionLibrary::FitFunctionLibrary(QObject* parent)
    : QObject(parent), file_(QString::fromLatin1(fileName), fitFunctionMessages()) {
    userFunctions_ = file_.load<CustomFitFunction>();
}

// An equal list returns early without a signal, which keeps listeners that set the list in
// response from looping. Unlike save() and remove(), this does not write the file.
void FitFunctionLibrary::setUserFunctions(std::vector<CustomFitFunction> functions) {
    if (functions == userFunctions_) return;
    userFunctions_ = std::move(functions);
    emit userFunctionsChanged();
}

// Lists the categories in use, each user category that is not predefined following the predefined
// ones in order of first appearance.
std::vector<std::string> FitFunctionLibrary::categories() const {
    std::vector<std::string> candidates = CustomFitFunction::categories();
    for (const auto& function : userFunctions_)
        if (!contains(candidates, function.category)) candidates.push_back(function.category);

    std::vector<std::string> used;
    for (const auto& function : CustomFitFunction::library()) used.push_back(function.category);
    for (const auto& function : userFunctions_) used.push_back(function.category);

    // Filtering the candidates keeps their order and drops unused ones. With A, B and C
    // predefined, built-in models in A and user models in C and D, the result is A, C, D.
    std::vector<std::string> result;
    for (const auto& category : candidates)
        if (contains(used, category)) result.push_back(category);
    return result;
}

// Built-in models come first, then the user's, each group in its stored order. An unknown category
// gives an empty list.
std::vector<CustomFitFunction> FitFunctionLibrary::functions(std::string_view category) const {
    std::vector<CustomFitFunction> result;
    for (const auto& function : CustomFitFunction::library())
        if (function.category == category) result.push_back(function);
    for (const auto& function : userFunctions_)
        if (function.category == category) result.push_back(function);
    return result;
}

// Names match regardless of case, IDs only exactly. The user's models are searched first, so one
// that shares its name with a built-in model is the one found.
std::optional<CustomFitFunction> FitFunctionLibrary::functionNamed(std::string_view nameOrID) const {
    const std::string lowered = UnicodeText::lowercased(nameOrID);
    const auto matches = [&](const CustomFitFunction& function) {
        return UnicodeText::lowercased(function.name) == lowered || function.id == nameOrID;
    };
    for (const auto& function : userFunctions_)
        if (matches(function)) return function;
    for (const auto& function : CustomFitFunction::library())
        if (matches(function)) return function;
    return std::nullopt;
}

CustomFitFunction FitFunctionLibrary::save(CustomFitFunction function) {
    // A built-in model is never overwritten: it is stored as a user model under a fresh ID, so the
    // search below normally finds no match and appends it. Callers need the returned function to
    // learn that ID.
    if (function.builtIn) {
        function.id = Uuid::random().string();
        function.builtIn = false;
    }
    const auto same = std::find_if(userFunctions_.begin(), userFunctions_.end(),
                                   [&](const CustomFitFunction& stored) { return stored.id == function.id; });
    // A stored model with the same ID is replaced where it stands, so editing does not change the
    // order of the list.
    if (same != userFunctions_.end())
        *same = function;
    else
        userFunctions_.push_back(function);
    // Listeners hear of the change before the file is written, and a failed write does not undo
    // it.
    emit userFunctionsChanged();
    write();
    return function;
}

// An unknown ID removes nothing, but the signal is still sent and the file still written.
void FitFunctionLibrary::remove(std::string_view id) {
    std::erase_if(userFunctions_, [&](const CustomFitFunction& stored) { return stored.id == id; });
    emit userFunctionsChanged();
    write();
}

// A message comes back only when there is something to report, and it is passed on through
// problem(); the list in memory is left as it is.
void FitFunctionLibrary::write() {
    if (auto message = file_.save(userFunctions_)) emit problem(*message);
}

}  // namespace lumetrax
