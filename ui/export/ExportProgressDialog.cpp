/*
 * Runs a job on the calling thread and hands it a callback that moves the bar, lets pending events
 * through and returns false once the user has cancelled.
 */
#include "ui/export/ExportProgressDialog.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {

const int SHOW_AFTER_MS = 400;

} // namespace

bool ExportProgressDialog::run(QWidget *parent, const QString &label, const Job &job,
                               bool *cancelled)
{
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 1, parent);
    dialog.setWindowTitle(QStringLiteral("Export"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(SHOW_AFTER_MS);
    dialog.setAutoClose(false);
    // Reaching the maximum must not reset the dialog, since a reset also clears the cancelled
    // state read after the job.
    dialog.setAutoReset(false);
    dialog.setValue(0);
    const bool ok = job([&dialog](int done, int total) {
        // A total of 0 is passed over, as a range from 0 to 0 would turn the bar into a busy
        // indicator.
        if (total > 0 && dialog.maximum() != total)
            dialog.setMaximum(total);
        dialog.setValue(qMin(done, dialog.maximum()));
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    });
    if (cancelled)
        *cancelled = dialog.wasCanceled();
    return ok;
}
