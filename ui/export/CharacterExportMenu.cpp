/*
 * Adds an entry to the viewer's File menu and, when it is triggered, exports the model on show to
 * a .glb file. The exporter does not get the model in memory: it gets the path of an archive found
 * by the pack's name, the model's code and the target file. The viewport's animation is off from
 * the search for the archive until the export has ended, and a file question left unanswered skips
 * the steps after it.
 */
#include "ui/export/CharacterExportMenu.h"

#include "export/GltfCharacterExporter.h"
#include "game/actors/CharacterActor.h"
#include "game/core/Game.h"
#include "game/pack/CharacterPack.h"
#include "ui/character/CharacterScene.h"
#include "ui/character/CharacterViewerWindow.h"
#include "ui/export/ExportProgressDialog.h"
#include "ui/scene/SceneViewport.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

CharacterExportMenu::CharacterExportMenu(CharacterViewerWindow *window)
    : QObject(window), m_window(window)
{
    auto *action = new QAction(QStringLiteral("Export Model as glTF..."), window);
    connect(action, &QAction::triggered, this, &CharacterExportMenu::exportModel);
    window->addFileAction(action);
}

QString CharacterExportMenu::findArchive(const QString &packName) const
{
    // Packs are named after their WLD file.
    const QString fileName = QFileInfo(packName).completeBaseName() + ".s3d";
    // The folder last opened from is tried before the asset directory. An empty entry is skipped
    // because QDir takes an empty path as the current directory, where a file of that name could
    // turn up by chance.
    for (const QString &dir : {m_window->lastDir(), m_window->game()->assetPath()}) {
        const QString candidate = QDir(dir).filePath(fileName);
        if (!dir.isEmpty() && QFileInfo(candidate).isFile())
            return candidate;
    }
    return QFileDialog::getOpenFileName(m_window, "Select the model's S3D archive",
                                        m_window->lastDir(), "S3D Archive (*.s3d)");
}

void CharacterExportMenu::exportModel()
{
    CharacterActor *actor = m_window->scene()->actor();
    CharacterModel *model = actor->model();
    CharacterPack *pack = actor->pack();
    // The code is looked up backwards, from the model to its key in the pack. Without a pack, or
    // for a model the pack does not list, it stays empty, so the return below also guards the
    // later use of the pack's name.
    const QString code = pack ? pack->models().key(model) : QString();
    if (!model || code.isEmpty()) {
        QMessageBox::information(m_window, "Export Model as glTF", "No model is shown.");
        return;
    }
    m_window->viewport()->setAnimation(false);
    // The export reads the model's archive again.
    const QString archive = findArchive(pack->name());
    QString file;
    if (!archive.isEmpty())
        file = QFileDialog::getSaveFileName(m_window, "Export Model as glTF",
                                            QDir(QDir::homePath()).filePath(code + ".glb"),
                                            "Binary glTF (*.glb)");
    // A name typed without an extension gets one: "model" becomes "model.glb", while "model.bin"
    // stays as it is.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += ".glb";
    if (!file.isEmpty()) {
        GltfCharacterExporter exporter;
        bool cancelled = false;
        const bool ok = ExportProgressDialog::run(
            m_window, QString("Exporting %1...").arg(code),
            [&](const ExportProgress &progress) {
                return exporter.exportModel(archive, code, file, GltfCharacterExporter::ALL_SKINS,
                                            progress);
            },
            &cancelled);
        if (!ok && !cancelled)
            QMessageBox::warning(m_window, "Export Model as glTF", exporter.error());
    }
    m_window->viewport()->setAnimation(true);
}
