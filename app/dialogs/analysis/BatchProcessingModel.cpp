// The batch processing sheet's settings, its picker entries, the file list and the run.
#include "app/dialogs/analysis/BatchProcessingModel.hpp"

#include <algorithm>

#include <QFileDialog>

#include "app/dialogs/fitting/FitFunctionChoices.hpp"
#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "app/shell/BatchProgressDialog.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

// Keeps the batch sheet's choices in one BatchConfig and derives labels, picker entries and the
// run from it. Controls change the config directly or through the file and folder methods; labels
// and entries are computed at each call from the config and the app state, so a caller asks again
// after a change. The dialogs and the run go through replaceable actions, whose standard set is
// built here. While a run is going on, running_ keeps canRun false, so a second one cannot start
// from the event loop.
BatchProcessingModel::Actions BatchProcessingModel::Actions::standard() {
    Actions actions;
    actions.chooseFiles = [](QWidget* parent) {
        // Data files come with every extension or none (the "data" type takes any file).
        const QList<QUrl> urls = QFileDialog::getOpenFileUrls(parent);
        return std::vector<QUrl>(urls.begin(), urls.end());
    };
    actions.chooseFolder = [](QWidget* parent) -> std::optional<QUrl> {
        const QUrl url = QFileDialog::getExistingDirectoryUrl(parent);
        if (url.isEmpty()) return std::nullopt;
        return url;
    };
    actions.run = [](AppState& state, const BatchConfig& config, QWidget* parent) {
        return runBatchWithProgress(state, config, parent);
    };
    return actions;
}

BatchProcessingModel::BatchProcessingModel(AppState& state, Actions actions)
    : state_(state), actions_(std::move(actions)) {}

QString BatchProcessingModel::text(const QString& key) const {
    return L10n::text(key, state_.language().resolved());
}

void BatchProcessingModel::addFiles(const std::vector<QUrl>& urls) {
    // The copy fixes what counts as a duplicate: with A listed, adding A, B, B gives A, B, B,
    // because the second B is compared with the old list.
    const std::vector<QUrl> before = config_.files;
    for (const QUrl& url : urls)
        if (std::find(before.begin(), before.end(), url) == before.end()) config_.files.push_back(url);
}

void BatchProcessingModel::chooseFiles(QWidget* parent) {
    if (actions_.chooseFiles) addFiles(actions_.chooseFiles(parent));
}

void BatchProcessingModel::removeFiles(std::vector<std::size_t> rows) {
    // From the back, so that the positions still to remove stay where they were.
    std::sort(rows.begin(), rows.end());
    // Duplicates must go before erasing: for A, B, C, D and rows 2, 0, 2, the unique rows 0 and 2
    // leave B, D, while a repeated 2 would also take D after it moved into C's place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (*row < config_.files.size()) config_.files.erase(config_.files.begin() + static_cast<std::ptrdiff_t>(*row));
}

void BatchProcessingModel::chooseFolder(QWidget* parent) {
    if (!actions_.chooseFolder) return;
    if (auto folder = actions_.chooseFolder(parent)) config_.exportFolder = std::move(folder);
}

QString BatchProcessingModel::windowLabel() const {
    return text(QStringLiteral("Window (points)")) + QStringLiteral(": ") + QString::number(config_.window);
}

QString BatchProcessingModel::prominenceLabel() const {
    return text(QStringLiteral("Minimum prominence")) + QStringLiteral(": ") +
           QString::fromStdString(CFormat::f(config_.prominence, 1)) + QStringLiteral(" %");
}

std::vector<BatchProcessingModel::FitEntry> BatchProcessingModel::fitEntries() const {
    std::vector<FitEntry> entries{{text(QStringLiteral("None")), BatchConfig::FitChoice::none()}};
    // The cast relies on the names being in the enumerators' order, counted from zero without
    // gaps.
    for (std::size_t i = 0; i < EnumStrings<FitModelKind>::names.size(); ++i) {
        const auto model = static_cast<FitModelKind>(i);
        entries.push_back({text(Titles::titleKey(model)), BatchConfig::FitChoice::builtIn(model)});
    }
    // The divider is an entry of its own, so it takes up an index: whoever picks by index has to
    // check that the choice is there.
    entries.push_back({QString(), std::nullopt});
    for (FitFunctionChoice& choice : fitFunctionChoices(state_.fitLibrary()))
        entries.push_back({std::move(choice.label), BatchConfig::FitChoice::custom(std::move(choice.id))});
    return entries;
}

std::vector<std::optional<PlotKind>> BatchProcessingModel::plotKinds() {
    return {std::nullopt, PlotKind::line, PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column, PlotKind::area};
}

std::vector<BatchProcessingModel::TemplateEntry> BatchProcessingModel::templateEntries() const {
    std::vector<TemplateEntry> entries{{std::nullopt, text(QStringLiteral("None"))}};
    for (const GraphTemplate& graphTemplate : state_.templates().templates())
        entries.push_back({graphTemplate.id, QString::fromStdString(graphTemplate.name)});
    return entries;
}

QString BatchProcessingModel::folderText() const {
    if (!config_.exportFolder) return text(QStringLiteral("(choose a folder)"));
    const QUrl& folder = *config_.exportFolder;
    return folder.isLocalFile() ? folder.toLocalFile() : folder.toDisplayString();
}

bool BatchProcessingModel::canRun() const {
    if (config_.files.empty() || running_) return false;
    return !(config_.exportGraphs && !config_.exportFolder);
}

void BatchProcessingModel::run(const QPointer<QWidget>& sheet) {
    if (!canRun() || !actions_.run) return;
    // Copies: the run turns the event loop, and nothing of this model may be read after the
    // sheet has gone.
    const auto action = actions_.run;
    const BatchConfig config = config_;
    AppState& state = state_;
    // Set before the action starts, because a click handled by its event loop may call run again
    // and must be stopped by canRun.
    running_ = true;
    const QString log = action(state, config, sheet.data());
    // The sheet's view holds this model as a member, so once the sheet is gone even log_ and
    // running_ no longer exist; the check has to come before both.
    if (!sheet) return;
    log_ = log;
    running_ = false;
}

}  // namespace lumetrax
