#ifndef TARVANE_GAME_EXPORT_GLTFZONEEXPORTER_H
#define TARVANE_GAME_EXPORT_GLTFZONEEXPORTER_H

#include "game/export/ExportProgress.h"

#include <QString>

// Writes a zone as one binary glTF file: a node per terrain region with its mesh, a node per
// placed object sharing one mesh per object model, the lights as point lights and the
// regions of special types named, with their type in the node's extras. The zone is loaded
// from the asset directory by the game's own loaders, into main memory only.
class GltfZoneExporter
{
public:
    struct Summary
    {
        int regions = 0;
        int specialRegions = 0;
        int models = 0;
        int objects = 0;
        int lights = 0;
        qint64 bytes = 0;
    };

    bool exportZone(const QString &assetDir, const QString &zoneName, const QString &path,
                    const ExportProgress &progress = ExportProgress());

    // The one line that says why the last export failed.
    QString error() const { return m_error; }
    const Summary &summary() const { return m_summary; }

private:
    bool fail(const QString &error);

    QString m_error;
    Summary m_summary;
};

#endif
