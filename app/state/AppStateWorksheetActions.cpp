// Worksheet and column editing actions of AppState.
#include <utility>

#include "app/state/AppState.hpp"

namespace lumetrax {

Uuid AppState::newWorksheet() {
    // Base names of new items are not translated.
    Worksheet sheet = Worksheet::empty(project_.uniqueWorksheetName("Book"));
    const Uuid id = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });
    setSelection(sidebar::Worksheet{id});
    setIsDirty(true);
    return id;
}

}  // namespace lumetrax
