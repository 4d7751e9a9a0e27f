// The model-comparison dialog's choices, the selection values of its model pickers and the two
// fits of its "Compare" action.
#include "app/dialogs/fitting/CompareModelsModel.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/actions/SnapshotWork.hpp"
#include "app/dialogs/fitting/FitFunctionChoices.hpp"
#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"
#include "core/analysis/AnalysisEngine.hpp"
#include "core/numerics/ModelComparison.hpp"

namespace lumetrax {

namespace {

// Marks a picker value as a built-in model kind. Values without it, such as "builtin.ExpDec1", are
// ids looked up in the fit library; params() tells the two apart by this prefix.
const QString modelPrefix = QStringLiteral("model.");

// The length is passed along with the pointer, so the name need not end in a null character.
QString builtInValue(FitModelKind kind) {
    return modelPrefix + QString::fromLatin1(enumString(kind).data(), static_cast<qsizetype>(enumString(kind).size()));
}

}  // namespace

// The two starting models differ, so canCompare() can be true as soon as load() has found a data
// source.
CompareModelsModel::CompareModelsModel(AppState& state)
    : state_(state), modelA_(QStringLiteral("builtin.ExpDec1")), modelB_(QStringLiteral("builtin.ExpDec2")) {}

QString CompareModelsModel::text(const QString& key) const {
    return L10n::text(key, state_.language().resolved());
}

// Takes the state's default source if there is one, else the first in the list. With no sources
// sourceID_ stays as it was, and canCompare() is false.
void CompareModelsModel::load() {
    sources_ = state_.dataSources();
    if (std::optional<DataSource> preset = state_.defaultDataSource(sources_))
        sourceID_ = preset->id();
    else if (!sources_.empty())
        sourceID_ = sources_.front().id();
}

// Lists the built-in kinds first, then the library's functions. The values given here are what
// params() later turns back into a model.
std::vector<CompareModelsModel::ModelOption> CompareModelsModel::modelOptions() const {
    std::vector<ModelOption> out;
    for (FitModelKind kind : allCases<FitModelKind>())
        out.push_back({builtInValue(kind), text(Titles::titleKey(kind))});
    // An entry with neither value nor label, marked by its flag, stands between the two groups.
    out.push_back({QString(), QString(), true});
    for (FitFunctionChoice& choice : fitFunctionChoices(state_.fitLibrary()))
        out.push_back({QString::fromStdString(choice.id), std::move(choice.label)});
    return out;
}

// Turns a picker value into what a fit needs: the operation, its parameters and the name shown in
// the result table. A prefixed value with a known kind becomes a built-in fit. Anything else,
// including a prefixed value with an unknown kind, is looked up in the fit library, and a value
// not found there falls back to the first function of CustomFitFunction::library().
CompareModelsModel::Run CompareModelsModel::params(const QString& value) const {
    Run run;
    if (value.startsWith(modelPrefix)) {
        const std::string raw = value.mid(modelPrefix.size()).toStdString();
        if (std::optional<FitModelKind> kind = enumFromString<FitModelKind>(raw)) {
            run.params.fitModel = *kind;
            run.op = AnalysisOp::fit;
            run.name = text(Titles::titleKey(*kind));
            return run;
        }
    }
    CustomFitFunction function =
        state_.fitLibrary().functionNamed(value.toStdString()).value_or(CustomFitFunction::library().front());
    // The name has to be read before the next line moves the function away.
    run.name = QString::fromStdString(function.name);
    run.params.customFunction = std::move(function);
    run.op = AnalysisOp::customFit;
    return run;
}

bool CompareModelsModel::canCompare() const {
    return !sources_.empty() && modelA_ != modelB_;
}

// Returns false only when the chosen source is no longer in the list, and then the dialog stays
// open. Once `close` has been called the result is true, even if the fits are cancelled or fail;
// failures are reported through the state's message instead.
bool CompareModelsModel::compare(const std::function<void()>& close) {
    const auto found =
        std::find_if(sources_.begin(), sources_.end(), [&](const DataSource& s) { return s.id() == sourceID_; });
    if (found == sources_.end()) return false;
    // The source, both runs and the two texts are copied into locals here because they are needed
    // after the dialog has closed.
    const DataSource source = *found;
    const Run a = params(modelA_);
    const Run b = params(modelB_);
    // Closing may destroy the dialog that owns this model: nothing of it is read afterwards.
    AppState& state = state_;
    const QString failure =
        text(QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data."));
    const QString title = text(QStringLiteral("Compare Models"));
    if (close) close();

    const AnalysisSource input(source.worksheetID, source.xColumnID, source.yColumnID, source.errorColumnID);
    // Both fits run as long work over a snapshot; a cancel leaves everything as it was.
    using Fits = std::pair<std::optional<FitResult>, std::optional<FitResult>>;
    std::optional<Fits> fits;
    try {
        fits = SnapshotWork::run(state, title + QStringLiteral("\u2026"), [input, a, b](const Project& project) {
            const auto fitOf = [&](const Run& run) -> std::optional<FitResult> {
                try {
                    return AnalysisEngine::run(run.op, project, input, run.params).fit;
                } catch (const std::exception&) {
                    // A fit that throws counts as one without a result, so it leads to the plain
                    // failure message below and not to the one with a reason.
                    return std::nullopt;
                }
            };
            std::optional<FitResult> fitA = fitOf(a);
            // The second fit is skipped when the first gave nothing, since one missing result
            // already rules out the comparison.
            std::optional<FitResult> fitB = fitA ? fitOf(b) : std::nullopt;
            return Fits(std::move(fitA), std::move(fitB));
        });
    } catch (...) {
        // Not the fit's own failure (out of memory among others): the same message, with why.
        state.showMessage(failure + QLatin1Char('\n') +
                          LongTask::failureReason(std::current_exception(), state.language().resolved()));
        return true;
    }
    // No pair at all means the work was cancelled, so neither a message nor a table appears.
    if (!fits) return true;
    const auto& [fitA, fitB] = *fits;
    if (!fitA || !fitB) {
        state.showMessage(failure);
        return true;
    }
    // Results and names are passed in the same order, A then B, so each name stays with its own
    // fit in the table.
    const StatTable table = ModelComparison::compare(*fitA, *fitB, a.name.toStdString(), b.name.toStdString());
    state.publishTables({table}, "Compare", source.worksheetID, title, true);
    return true;
}

}  // namespace lumetrax
