// FitFunctionChoices: the fit functions a model picker lists after the built-in models: the
// library's, then the user's, each shown as "ƒ <name>" and standing for its id, so that a library
// function and a user function of the same name stay different choices.
#pragma once

#include <string>
#include <vector>

#include <QString>

namespace lumetrax {

class FitFunctionLibrary;

struct FitFunctionChoice {
    std::string id;
    QString label;  // "ƒ <name>"
};

// Read afresh at every call: the user's functions change while a dialog shows.
std::vector<FitFunctionChoice> fitFunctionChoices(const FitFunctionLibrary& userLibrary);

}  // namespace lumetrax
