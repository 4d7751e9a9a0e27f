// TemplateSheetsModel: what the two template sheets ("Save as Template" and "Graph Templates") do,
// without any widget: the default template name, saving with or without the star, the star
// toggle, renaming, the row description, applying, deleting, the deferred opening of the save
// sheet from the manager, and the manager's help text naming this system's template folder.
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/model/GraphTemplate.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;

namespace TemplateSheetsModel {

// How long after "Save Current Graph as Template…" closed the manager the save sheet is asked for.
inline constexpr int saveSheetDelayMs = 300;

// ---- "Save as Template" ----
// The active graph's name as it stands; "Template" (data, not a translated label) without one.
QString defaultName(const AppState& state);
// "Save" acts only on an active graph.
bool canSave(const AppState& state);
// Stores the active graph's style under the name; with `makeDefault` the stored template gets
// the star. Returns the stored template; none (nothing saved, nothing starred) without a graph.
std::optional<GraphTemplate> save(AppState& state, const QString& name, bool makeDefault);

// ---- "Graph Templates" ----
bool isStarred(AppState& state, const Uuid& templateID);
// The star of the starred template goes out; any other template takes the star.
void toggleStar(AppState& state, const Uuid& templateID);
// Stores the whole text as the name at once; the library ignores an empty text.
void rename(AppState& state, const Uuid& templateID, const QString& text);
// "8.5 × 6.0 cm · Arial 10.0 pt": the stored graph's size, font and font size, not translated.
QString description(const GraphTemplate& graphTemplate);
// Apply and "Save Current Graph as Template…" act only on an active graph.
bool canApply(const AppState& state);
void apply(AppState& state, const GraphTemplate& graphTemplate, bool keepAxisRanges);
// Deletes without asking; the star goes with the starred template.
void remove(AppState& state, const Uuid& templateID);
// Closes the manager through `close`, then asks for the save sheet 0.3 s later; the request is
// tied to the state, not to the manager, which is gone by then.
void saveCurrentGraph(AppState& state, const std::function<void()>& close);

// The folder the templates are kept in, as the help text names it: the home folder written "~".
QString templateFolderText();
// The manager's help text in the interface language, naming this system's template folder.
QString helpText(const AppState& state);

}  // namespace TemplateSheetsModel

}  // namespace lumetrax
