#ifndef TARVANE_GAME_PACK_CHARACTERPACK_H
#define TARVANE_GAME_PACK_CHARACTERPACK_H

#include "core/animation/BoneTransform.h"

#include <QMap>
#include <QString>
#include <QVector>

class CharacterModel;
class PackHost;
class PFSArchive;
class Skeleton;
class WLDData;

// The character models of one archive's WLD file, with their skins, skeletons and
// animations. The pack keeps the key frames of every track.
class CharacterPack
{
public:
    CharacterPack(const QString &name, PackHost *host);
    virtual ~CharacterPack();
    CharacterPack(const CharacterPack &) = delete;
    CharacterPack &operator=(const CharacterPack &) = delete;

    QString name() const { return m_name; }
    QMap<QString, CharacterModel *> models() const { return m_models; }
    const BoneTransform *frames() const { return m_frames.constData(); }
    unsigned frameCount() const { return unsigned(m_frames.size()); }

    bool load(const QString &archivePath, const QString &wldName);
    // Gives every model with an animation base the animations of that base's skeleton; false
    // when a base was not found.
    bool resolveAnimations();
    void clear();

private:
    void importCharacters(PFSArchive *archive, WLDData *wld);
    void importCharacterPalettes(PFSArchive *archive, WLDData *wld);
    void importSkeletons(WLDData *wld);
    void findModelRaceGender(CharacterModel *model, const QString &name) const;
    Skeleton *findSkeleton(const QString &name) const;

    QString m_name;
    PackHost *m_host;
    PFSArchive *m_archive = nullptr;
    WLDData *m_wld = nullptr;
    QMap<QString, CharacterModel *> m_models;
    QVector<BoneTransform> m_frames;
};

#endif
