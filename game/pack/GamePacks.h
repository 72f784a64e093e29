#ifndef TARVANE_GAME_PACK_GAMEPACKS_H
#define TARVANE_GAME_PACK_GAMEPACKS_H

#include "game/pack/GameUpdate.h"

#include <QByteArray>
#include <QList>
#include <QString>

class CharacterModel;
class CharacterPack;
class MaterialArray;
class MeshBuffer;
class MeshData;
class ObjectPack;
class PackHost;

// The packs that stay loaded across zones, and the builtin objects such as the player
// capsule. Finds which pack has a model of a given name.
class GamePacks
{
public:
    explicit GamePacks(PackHost *host);
    virtual ~GamePacks();
    GamePacks(const GamePacks &) = delete;
    GamePacks &operator=(const GamePacks &) = delete;

    QList<ObjectPack *> objectPacks() const { return m_objectPacks; }
    QList<CharacterPack *> characterPacks() const { return m_characterPacks; }
    MeshBuffer *builtinOjectBuffer() const { return m_builtinBuffer; }
    MaterialArray *builtinMaterials() const { return m_builtinMaterials; }
    MeshData *capsule() const { return m_capsule; }

    // A null WLD name stands for the archive's base name + ".wld". A pack of that name
    // already loaded is returned as it is.
    ObjectPack *loadObjects(const QString &archivePath, const QString &wldName = QString());
    // As loadObjects, with "global_chr1" named "global_chr". Only an owned pack is kept in
    // the list; the caller keeps any other.
    CharacterPack *loadCharacters(const QString &archivePath, const QString &wldName = QString(),
                                  bool own = true);

    ObjectPack *findObjectPack(const QString &modelName) const;
    // The zone's packs first, then the shared ones, each in load order.
    CharacterPack *findCharacterPack(const QString &actorName) const;
    CharacterModel *findCharacter(const QString &actorName) const;

    void update(const GameUpdate &update);

    // Reads "capsule.stl" from the asset directory; false when it is not there.
    bool loadBuiltinOjects(const QString &assetDir);
    void clear();

    // The mesh of a binary STL file's contents, appended to the buffer; null when the
    // contents are shorter than their triangle count says.
    static MeshData *importSTLMesh(const QByteArray &contents, MeshBuffer *buffer);

private:
    MeshData *loadBuiltinSTLMesh(const QString &path);
    void clearBuiltins();

    PackHost *m_host;
    QList<ObjectPack *> m_objectPacks;
    QList<CharacterPack *> m_characterPacks;
    MeshBuffer *m_builtinBuffer = nullptr;
    MaterialArray *m_builtinMaterials = nullptr;
    MeshData *m_capsule = nullptr;
};

#endif
