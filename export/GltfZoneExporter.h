#ifndef TARVANE_EXPORT_GLTFZONEEXPORTER_H
#define TARVANE_EXPORT_GLTFZONEEXPORTER_H

#include "core/math/Vectors.h"
#include "export/ExportProgress.h"

#include <QString>
#include <QVector>

#include <functional>

class GltfBuilder;
class LightActor;
class LocalZoneHost;
class ObjectActor;
class ZoneTerrain;

// Writes a zone as one binary glTF file: a node per terrain region with its mesh, a node per
// placed object sharing one mesh per object model (or, with instancing, one node per model
// for the objects without colours of their own), the lights as point lights, the regions of
// special types named, with their type in the node's extras, and on request the sky. The zone
// is loaded from the asset directory alone by the game's own loaders, into main memory only.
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
        int skyLayers = 0;
        qint64 bytes = 0;
    };

    struct Options
    {
        // EXT_mesh_gpu_instancing for the objects that need no colours of their own.
        bool instancing = false;
        // The zone's sky layers under a node "sky".
        bool sky = false;
    };

    // How a light's colour and radius become glTF's, as the command's help states it.
    static const char *const LIGHT_RULE;
    // Candela, so that a light lights about as far as its radius.
    static double lightIntensity(const vec3 &colour, float radius);

    bool exportZone(const QString &assetDir, const QString &zoneName, const QString &path,
                    const ExportProgress &progress = ExportProgress());
    bool exportZone(const QString &assetDir, const QString &zoneName, const QString &path,
                    const Options &options, const ExportProgress &progress = ExportProgress());

    // The one line that says why the last export failed.
    QString error() const { return m_error; }
    const Summary &summary() const { return m_summary; }

private:
    // Told that one more step of the export is done; false when the export is cancelled.
    using Step = std::function<bool()>;

    bool fail(const QString &error);
    // False when cancelled.
    bool addTerrain(GltfBuilder &builder, int root, ZoneTerrain *terrain, const Step &step);
    bool addObjects(GltfBuilder &builder, int root, const QVector<ObjectActor *> &objects,
                    const Options &options, const Step &step);
    void addLights(GltfBuilder &builder, int root, const QVector<LightActor *> &lights);
    bool addSky(GltfBuilder &builder, int root, LocalZoneHost *host, const QString &assetDir);

    QString m_error;
    Summary m_summary;
};

#endif
