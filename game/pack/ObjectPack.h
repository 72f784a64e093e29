#ifndef TARVANE_GAME_PACK_OBJECTPACK_H
#define TARVANE_GAME_PACK_OBJECTPACK_H

#include "game/model/AssetLoadState.h"
#include "game/pack/GameUpdate.h"

#include <QMap>
#include <QString>

class MeshBuffer;
class PackHost;
class PFSArchive;
class WLDData;
class WLDMesh;

// The static object models of one archive's WLD file, one mesh and palette each, drawn from
// one shared buffer.
class ObjectPack
{
public:
    ObjectPack(const QString &name, PackHost *host);
    virtual ~ObjectPack();
    ObjectPack(const ObjectPack &) = delete;
    ObjectPack &operator=(const ObjectPack &) = delete;

    QString name() const { return m_name; }
    const QMap<QString, WLDMesh *> &models() const { return m_models; }
    AssetLoadState state() const { return m_state; }
    MeshBuffer *buffer() const { return m_buffer; }

    bool load(const QString &archivePath, const QString &wldName);
    // Advances the upload one step without blocking; true once textures and buffer are on
    // the GPU.
    bool upload();
    void update(const GameUpdate &update);
    void clear();

private:
    QString m_name;
    PackHost *m_host;
    PFSArchive *m_archive = nullptr;
    WLDData *m_wld = nullptr;
    QMap<QString, WLDMesh *> m_models;
    AssetLoadState m_state = Unloaded;
    void *m_fence = nullptr;
    double m_uploadStart = 0.0;
    MeshBuffer *m_buffer = nullptr;
};

#endif
