#ifndef TARVANE_GAME_SKY_ZONESKY_H
#define TARVANE_GAME_SKY_ZONESKY_H

#include "game/model/AssetLoadState.h"
#include "game/sky/SkyDef.h"

#include <QString>
#include <QVector>

class MaterialArray;
class MeshBuffer;
class PFSArchive;
class RenderProgram;
class WLDData;
class Zone;
class ZoneHost;

// The sky domes of every zone, from the shared sky archive. A zone draws the sky its record
// names, around the camera and behind everything else.
class ZoneSky
{
public:
    explicit ZoneSky(ZoneHost *host);
    virtual ~ZoneSky();
    ZoneSky(const ZoneSky &) = delete;
    ZoneSky &operator=(const ZoneSky &) = delete;

    AssetLoadState state() const { return m_state; }
    // Entry s - 1 is sky s.
    const QVector<SkyDef> &skies() const { return m_skies; }
    // Shared by every layer.
    MaterialArray *materials() const { return m_array; }

    // Reads "sky.s3d" from the asset directory; false without it or its "sky.wld".
    bool load(const QString &assetDir);
    // Advances the upload one step without blocking; true once on the GPU.
    bool upload();
    // The zone's sky, turned with the camera's heading and pitch but never moved, without
    // writing depth.
    void draw(RenderProgram *program, Zone *zone);
    void clear();

private:
    ZoneHost *m_host;
    PFSArchive *m_archive = nullptr;
    WLDData *m_wld = nullptr;
    MaterialArray *m_array = nullptr;
    QVector<SkyDef> m_skies;
    MeshBuffer *m_buffer = nullptr;
    AssetLoadState m_state = Unloaded;
};

#endif
