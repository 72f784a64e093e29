/*
 * Adds an entry to the zone viewer's File menu that exports the loaded zone to a .glb file. The
 * exporter gets a directory and the zone's short name, so the code first settles which directory
 * holds the archive, then asks for the target and runs the export behind a progress dialog. Each
 * question left unanswered leaves an empty string that skips the later steps.
 */
#include "ui/export/ZoneExportMenu.h"

#include "export/GltfZoneExporter.h"
#include "game/core/Game.h"
#include "game/zone/Zone.h"
#include "ui/export/ExportProgressDialog.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

ZoneExportMenu::ZoneExportMenu(ZoneViewerWindow *window) : QObject(window), m_window(window)
{
    auto *action = new QAction(QStringLiteral("Export Zone as glTF..."), window);
    connect(action, &QAction::triggered, this, &ZoneExportMenu::exportZone);
    window->addFileAction(action);
}

void ZoneExportMenu::exportZone()
{
    Game *game = m_window->game();
    SceneViewport *viewport = m_window->viewport();
    Zone *zone = game->zone();
    if (!zone->isLoaded()) {
        QMessageBox::information(m_window, "Export Zone as glTF", "No zone is loaded.");
        return;
    }
    const QString name = zone->info().shortName;
    // Remembered so that a viewport that was already still stays so afterwards. Every path from
    // here on must reach the last line, which puts the state back; an early return would leave the
    // animation stopped.
    const bool animation = viewport->animation();
    viewport->setAnimation(false);
    // The export reads the zone's files again; a zone opened from elsewhere is looked for
    // where the user points.
    QString dir = game->assetPath();
    if (!QFileInfo(QDir(dir).filePath(name + ".s3d")).isFile()) {
        const QString archive = QFileDialog::getOpenFileName(
            m_window, "Select the zone's S3D archive", dir, QString("%1 (%1.s3d)").arg(name));
        // Only the folder of the chosen file is kept, because the exporter finds the files by
        // directory and zone name.
        dir = archive.isEmpty() ? QString() : QFileInfo(archive).absolutePath();
    }
    QString file;
    if (!dir.isEmpty())
        file = QFileDialog::getSaveFileName(m_window, "Export Zone as glTF",
                                            QDir(QDir::homePath()).filePath(name + ".glb"),
                                            "Binary glTF (*.glb)");
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += ".glb";
    if (!file.isEmpty()) {
        GltfZoneExporter exporter;
        bool cancelled = false;
        // The call returns only when the job is over, so the job can hold the local variables by
        // reference.
        const bool ok = ExportProgressDialog::run(
            m_window, QString("Exporting %1...").arg(name),
            [&](const ExportProgress &progress) {
                return exporter.exportZone(dir, name, file, progress);
            },
            &cancelled);
        if (!ok && !cancelled)
            QMessageBox::warning(m_window, "Export Zone as glTF", exporter.error());
    }
    viewport->setAnimation(animation);
}
