// TemplateSheets: the factories of the template sheets as the main window presents them: the
// template manager (showTemplateManager) and the save-template sheet (saveTemplateRequest).
#pragma once

namespace lumetrax {

class SheetRegistry;

namespace TemplateSheets {

void registerSheets(SheetRegistry& registry);

}  // namespace TemplateSheets

}  // namespace lumetrax
