// The stored analyses as the worksheet inspector lists them: which records touch a worksheet, their
// one-line labels, and the Auto switch, the re-run and the end of tracking of one record.
#include <algorithm>
#include <utility>

#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "core/analysis/AnalysisEngine.hpp"
#include "core/analysis/AnalysisOperationRun.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {
namespace {

const AnalysisOperation* findOperation(const Project& project, const Uuid& id) {
    if (!project.operations) return nullptr;
    const auto found = std::find_if(project.operations->begin(), project.operations->end(),
                                    [&](const AnalysisOperation& op) { return op.id == id; });
    return found == project.operations->end() ? nullptr : &*found;
}

}  // namespace

std::vector<AnalysisOperation> AppState::operations(const Uuid& worksheetID) const {
    std::vector<AnalysisOperation> found;
    if (!project_.operations) return found;
    for (const AnalysisOperation& op : *project_.operations)
        if (op.source.worksheetID == worksheetID || op.outputWorksheetID == worksheetID) found.push_back(op);
    return found;
}

QString AppState::operationLabel(const AnalysisOperation& operation) const {
    const Lang lang = language_.resolved();
    QString label = L10n::text(Titles::titleKey(operation.op), lang);
    if (operation.op == AnalysisOp::customFit && operation.params.customFunction)
        label +=
            QStringLiteral(" (") + QString::fromStdString(operation.params.customFunction->name) + QLatin1Char(')');
    if (operation.op == AnalysisOp::fit)
        label +=
            QStringLiteral(" (") + L10n::text(Titles::titleKey(operation.params.fitModel), lang) + QLatin1Char(')');

    const Worksheet* sheet = project_.worksheet(operation.source.worksheetID);
    const Column* column = sheet ? sheet->column(operation.source.yColumnID) : nullptr;
    std::string place = ": " + (sheet ? sheet->name : std::string("?")) + " \u25b8 " +
                        (column ? column->shortName : std::string("?")) + " ";
    if (column) place += RichText::plain(column->displayName());
    return label + QString::fromStdString(place);
}

void AppState::setOperationAuto(const Uuid& operationID, bool isAuto) {
    if (!findOperation(project_, operationID)) return;
    updateProject([&](Project& p) {
        for (AnalysisOperation& op : *p.operations)
            if (op.id == operationID) {
                op.isAuto = isAuto;
                break;
            }
    });
    setIsDirty(true);
}

void AppState::recalculateOperation(const Uuid& operationID) {
    const AnalysisOperation* found = findOperation(project_, operationID);
    if (!found) return;
    const AnalysisOperation operation = *found;
    // The engine is run here rather than through the silent re-run of automatic recalculation: a
    // run that fails must say so, or results that are no longer valid would look refreshed.
    AnalysisOutput output;
    try {
        std::optional<AnalysisOutput> computed = SnapshotWork::run(
            *this, L10n::text(Titles::titleKey(operation.op), language_.resolved()) + QStringLiteral("\u2026"),
            [operation](const Project& project) {
                return AnalysisEngine::run(operation.op, project, operation.source, operation.params);
            });
        if (!computed) return;
        output = std::move(*computed);
    } catch (const std::exception& error) {
        showMessage(analysisFailureText(operation.op, error));
        return;
    } catch (...) {
        showMessage(LongTask::failureReason(std::current_exception(), language_.resolved()));
        return;
    }
    // The stored analysis may have gone while the work ran (a script's edit).
    if (!findOperation(project_, operationID)) return;
    updateProject([&](Project& p) { write(operation, std::move(output), p); });
    setIsDirty(true);
}

void AppState::removeOperation(const Uuid& operationID) {
    if (project_.operations) {
        updateProject([&](Project& p) {
            std::erase_if(*p.operations, [&](const AnalysisOperation& op) { return op.id == operationID; });
        });
        // Absent rather than empty, so that the saved file carries no "operations" key.
        if (project_.operations && project_.operations->empty())
            updateProject([](Project& p) { p.operations.reset(); });
    }
    setIsDirty(true);
}

}  // namespace lumetrax
