// The template sheets' actions, the row description and the help text.
#include "app/dialogs/templates/TemplateSheetsModel.hpp"

#include <QDir>
#include <QTimer>

#include "app/libraries/TemplateLibrary.hpp"
#include "app/libraries/UserFiles.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax::TemplateSheetsModel {

namespace {

// The folder as the help texts of every language were written with it.
const QString kWrittenFolder = QStringLiteral("~/Library/Application Support/Lumetrax");
// Serves as the lookup key for L10n::text, so a changed character here makes it a different key.
// It also contains kWrittenFolder letter for letter, which helpText relies on when it swaps in the
// real folder.
const QString kHelpKey = QStringLiteral(
    "Templates are saved in ~/Library/Application Support/Lumetrax and are available in every project. The "
    "starred template is applied to every new graph.");

}  // namespace

QString defaultName(const AppState& state) {
    // Both lookups must succeed: an active id that the project has no graph for also ends at the
    // fixed name.
    if (const auto id = state.activeGraphID())
        if (const auto index = state.project().graphIndex(*id))
            return QString::fromStdString(state.project().graphs[*index].name);
    return QStringLiteral("Template");
}

bool canSave(const AppState& state) {
    return state.activeGraphID().has_value();
}

std::optional<GraphTemplate> save(AppState& state, const QString& name, bool makeDefault) {
    std::optional<GraphTemplate> saved = state.saveTemplate(name, std::nullopt);
    // The star needs the id of the stored template, so it can only be set after saving has
    // succeeded.
    if (saved && makeDefault) state.templates().setDefaultTemplateID(saved->id);
    return saved;
}

bool isStarred(AppState& state, const Uuid& templateID) {
    return state.templates().defaultTemplateID() == templateID;
}

void toggleStar(AppState& state, const Uuid& templateID) {
    TemplateLibrary& library = state.templates();
    // Passing no id clears the default. With A starred, toggling A leaves no star, and toggling B
    // moves it to B in one step, since the library holds a single default id.
    library.setDefaultTemplateID(library.defaultTemplateID() == templateID ? std::nullopt
                                                                           : std::optional<Uuid>(templateID));
}

void rename(AppState& state, const Uuid& templateID, const QString& text) {
    state.templates().rename(templateID, text.toStdString());
}

QString description(const GraphTemplate& graphTemplate) {
    const Graph& graph = graphTemplate.graph;
    return QString::fromStdString(CFormat::f(graph.widthCM, 1) + " × " + CFormat::f(graph.heightCM, 1) + " cm · " +
                                  graph.fontName + " " + CFormat::f(graph.fontSize, 1) + " pt");
}

bool canApply(const AppState& state) {
    return state.activeGraphID().has_value();
}

void apply(AppState& state, const GraphTemplate& graphTemplate, bool keepAxisRanges) {
    // The last argument has the opposite sense of the switch: a ticked "keep" passes false.
    state.applyTemplate(graphTemplate, std::nullopt, !keepAxisRanges);
}

void remove(AppState& state, const Uuid& templateID) {
    state.templates().remove(templateID);
}

void saveCurrentGraph(AppState& state, const std::function<void()>& close) {
    close();
    // The state is the timer's context object, so the call is dropped if the state is destroyed
    // within the delay. The lambda captures nothing else, least of all the closed sheet.
    QTimer::singleShot(saveSheetDelayMs, &state, [&state] { state.setSaveTemplateRequest(true); });
}

QString templateFolderText() {
    const QString folder = QDir::cleanPath(UserFiles::folder());
    const QString home = QDir::cleanPath(QDir::homePath());
    // The added slash keeps the match to whole folder names: with home /home/u, /home/u/data
    // becomes ~/data but /home/u2/data stays as it is. A home of "/" is left out, so the root
    // folder is not written as "~".
    if (home != QLatin1String("/") && (folder == home || folder.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

QString helpText(const AppState& state) {
    QString help = L10n::text(kHelpKey, state.language().resolved());
    // Replaced after the lookup, because the key must reach L10n::text unchanged. A text without
    // the written folder comes back as it was.
    help.replace(kWrittenFolder, templateFolderText());
    return help;
}

}  // namespace lumetrax::TemplateSheetsModel
