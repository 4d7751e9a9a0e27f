// The registry of request dialogs.
#include "app/shell/SheetRegistry.hpp"

#include "app/dialogs/fitting/FitRunSheets.hpp"
#include "app/dialogs/templates/TemplateSheets.hpp"
#include "app/dialogs/worksheet/WorksheetSheets.hpp"

namespace lumetrax {

SheetRegistry SheetRegistry::standard() {
    // The dialogs of the analysis and statistics parts add themselves here as they are built.
    SheetRegistry registry;
    WorksheetSheets::registerSheets(registry);
    TemplateSheets::registerSheets(registry);
    FitRunSheets::registerSheets(registry);
    return registry;
}

void SheetRegistry::add(SheetKind kind, Factory factory) {
    factories_[static_cast<std::size_t>(kind)] = std::move(factory);
}

const SheetRegistry::Factory* SheetRegistry::factory(SheetKind kind) const {
    const Factory& f = factories_[static_cast<std::size_t>(kind)];
    return f ? &f : nullptr;
}

}  // namespace lumetrax
