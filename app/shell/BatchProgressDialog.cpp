// The progress dialog of a batch run.
#include "app/shell/BatchProgressDialog.hpp"

#include <QProgressDialog>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Runs the batch inside this one call and keeps a stack-held dialog up to date through two
// callbacks, which borrow the dialog by reference and so may only be called until runBatch()
// returns.
QString runBatchWithProgress(AppState& state, const BatchConfig& config, QWidget* parent) {
    const Lang lang = state.language().resolved();
    const int count = static_cast<int>(config.files.size());
    QProgressDialog dialog(parent);
    dialog.setWindowTitle(L10n::text(QStringLiteral("Batch Processing"), lang));
    dialog.setCancelButtonText(L10n::text(QStringLiteral("Cancel"), lang));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setRange(0, count);
    dialog.setMinimumDuration(0);
    // With closing and resetting off, reaching the maximum neither hides the dialog nor clears its
    // state.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    dialog.show();
    const QString log = state.runBatch(
        config,
        [&dialog](int index, int total, const QString& name) {
            dialog.setLabelText(QStringLiteral("%1 (%2/%3)").arg(name).arg(index + 1).arg(total));
            // The value counts finished files: with three files it goes 0, 1, 2, and the line
            // after the run brings it to 3.
            dialog.setValue(index);
        },
        [&dialog] { return dialog.wasCanceled(); });
    dialog.setValue(count);
    return log;
}

}  // namespace lumetrax
