// FunctionEditorModel: the working copy of the fit function editor and its edits, without any
// widget. It starts from the function it was given (a built-in one as an editable copy named
// "<name> (copy)" in "User Defined", still carrying the built-in's id and flag so that the
// library turns it into a new user function), and hands back the function to save with its
// name trimmed of blanks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

class FunctionEditorModel {
public:
    explicit FunctionEditorModel(CustomFitFunction original);

    const CustomFitFunction& original() const { return original_; }
    // The working copy every control edits.
    const CustomFitFunction& function() const { return f_; }
    CustomFitFunction& function() { return f_; }

    // "Save a Copy of a Built-in Function" for a built-in model, else "Fitting Function Builder".
    QString titleKey() const;

    // The category choices: the nine built-in categories, then the working copy's own category
    // when it is none of them.
    std::vector<std::string> categoryOptions() const;

    // Replaces the parameters by the formula's names in formula order, keeping the first
    // parameter of each name as it is and making the others with "1", unfixed and unbounded.
    void detect();
    // Appends "p<n+1>" (n parameters before), "1", unfixed and unbounded.
    void addParameter();
    void addDerived();
    void removeDerived(std::size_t index);

    // The model's first problem as an English message (shown translated); none when it is usable.
    std::optional<std::string> validationMessage() const;
    // The name with blanks and tabs removed from its ends (line breaks stay).
    QString trimmedName() const;
    // Saving needs a usable model and a name that is not blank.
    bool canSave() const;
    // What "Save to My Functions" hands back: the working copy with the trimmed name.
    CustomFitFunction savedFunction() const;

private:
    CustomFitFunction original_;
    CustomFitFunction f_;
};

}  // namespace lumetrax
