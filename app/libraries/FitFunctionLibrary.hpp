// FitFunctionLibrary: the user's own fit models, kept in "FitFunctions.json" in the user folder
// and offered together with the built-in models: by category for the fit dialogs, and by name
// or id for the dialogs, batch runs, model comparison and scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "app/libraries/LibraryFile.hpp"
#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

class FitFunctionLibrary : public QObject {
    Q_OBJECT

public:
    static constexpr const char* fileName = "FitFunctions.json";

    // Reads the file once; writes nothing. A file that cannot be read gives no user models and
    // leaves a message in readProblem() for the owner to show.
    explicit FitFunctionLibrary(QObject* parent = nullptr);

    // The user's models only, in the order of the file; the built-in models are never in here.
    const std::vector<CustomFitFunction>& userFunctions() const { return userFunctions_; }
    // Replaces the list in memory only (no file write); tells only when it differs.
    void setUserFunctions(std::vector<CustomFitFunction> functions);

    // The built-in categories that hold a model, in their fixed order, then the user's own
    // categories in the order of first use.
    std::vector<std::string> categories() const;
    // The models of a category (exact text): built-in models first, then the user's.
    std::vector<CustomFitFunction> functions(std::string_view category) const;
    // The first user model, then built-in model, whose name equals the text ignoring letter
    // case or whose id equals it exactly; none when there is none.
    std::optional<CustomFitFunction> functionNamed(std::string_view nameOrID) const;

    // Stores a model and returns it as stored: a built-in model becomes a user copy with a new
    // id; a model with the id of a user model replaces it in place, any other is appended.
    // The file is rewritten; a failed write is reported by `problem` and the change is kept.
    CustomFitFunction save(CustomFitFunction function);
    // Removes every user model with this id and rewrites the file, also when none was removed.
    void remove(std::string_view id);

    // The message for the user when "FitFunctions.json" could not be read at start; empty when
    // it could. The file is kept (copied aside before it is first replaced).
    const QString& readProblem() const { return file_.problem(); }

signals:
    void userFunctionsChanged();
    // A write of the library file failed; the message is for the user.
    void problem(const QString& message);

private:
    void write();

    LibraryFile file_;
    std::vector<CustomFitFunction> userFunctions_;
};

}  // namespace lumetrax
