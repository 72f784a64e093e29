#ifndef TARVANE_EXPORT_GLTFCHARACTEREXPORTER_H
#define TARVANE_EXPORT_GLTFCHARACTEREXPORTER_H

#include "export/ExportProgress.h"

#include <QString>
#include <QStringList>

class CharacterModel;
class WLDMesh;

// Writes one model of an archive as a binary glTF file. A character model gets its skeleton as
// a skin (a joint node per skeleton node, with inverse bind matrices) under the model's node,
// which lifts the rest pose's feet onto y = 0, one scene per skin of the model (the first skin
// the default scene) with that skin's mesh, every animation of its skeleton as an animation
// named by its code, and a node per attachment point. A static object model, such as a held
// item, gets its mesh alone, its origin kept as the grip.
// The archive is read by the game's own pack loaders, into main memory only.
class GltfCharacterExporter
{
public:
    static const int ALL_SKINS = -1;

    struct Summary
    {
        bool character = false;
        int skins = 0;
        int joints = 0;
        int animations = 0;
        int attachmentPoints = 0;
        qint64 bytes = 0;
    };

    bool exportModel(const QString &archivePath, const QString &code, const QString &path,
                     int skin = ALL_SKINS, const ExportProgress &progress = ExportProgress());

    // The codes of the models in the archive, characters and objects, sorted; empty with an
    // error when the archive cannot be read.
    QStringList modelCodes(const QString &archivePath);

    QString error() const { return m_error; }
    const Summary &summary() const { return m_summary; }

    // Names of the skeleton tracks that mark attachment points, as the characters use them.
    static const QStringList &attachmentPointNames();

private:
    bool fail(const QString &error);
    // A static object model: its mesh under the model's node.
    bool exportObject(WLDMesh *object, const QString &code, const QString &path,
                      const ExportProgress &progress);
    bool exportCharacter(CharacterModel *character, const QString &code, const QString &path,
                         int skin, const ExportProgress &progress);

    QString m_error;
    Summary m_summary;
};

#endif
