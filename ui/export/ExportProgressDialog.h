#ifndef TARVANE_UI_EXPORT_EXPORTPROGRESSDIALOG_H
#define TARVANE_UI_EXPORT_EXPORTPROGRESSDIALOG_H

#include "export/ExportProgress.h"

#include <QString>

#include <functional>

class QWidget;

// Runs an export behind a window-modal progress dialog whose Cancel button stops it. The
// export runs on the GUI thread and keeps the window painting between its steps; the dialog
// only shows when the export takes longer than a moment.
class ExportProgressDialog
{
public:
    using Job = std::function<bool(const ExportProgress &progress)>;

    // The job's result; cancelled tells whether the user stopped it.
    static bool run(QWidget *parent, const QString &label, const Job &job, bool *cancelled);
};

#endif
