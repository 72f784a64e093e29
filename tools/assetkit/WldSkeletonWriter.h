#ifndef TARVANE_TOOLS_ASSETKIT_WLDSKELETONWRITER_H
#define TARVANE_TOOLS_ASSETKIT_WLDSKELETONWRITER_H

#include "core/animation/BoneTransform.h"
#include "core/math/Vectors.h"
#include "tools/assetkit/WldRef.h"

#include <QString>
#include <QVector>

class WldWriter;

// Writes the skeleton, track and actor fragments from typed descriptions
// whose fields mirror the loaded fragment classes. Each add function appends
// one fragment and returns its ID; optional fields are written exactly when
// the description's flags announce them.
class WldSkeletonWriter
{
public:
    struct Node
    {
        // Written as a reference by name.
        QString name;
        quint32 flags = 0;
        WldRef track;
        WldRef mesh;
        QVector<quint32> children;
    };

    struct HierSpriteDef
    {
        // 0x1 writes params, 0x2 boundingRadius, 0x200 skins and skinLinks.
        quint32 flags = 0;
        WldRef ref;
        quint32 params[3] = {0, 0, 0};
        float boundingRadius = 0.0f;
        QVector<Node> nodes;
        QVector<WldRef> skins;
        // Written position by position with skins; missing ones as 0.
        QVector<quint32> skinLinks;
    };

    struct HierSprite
    {
        WldRef def;
        quint32 flags = 0;
    };

    struct TrackDef
    {
        quint32 flags = 0;
        // Rotations are stored in steps of 1/16384 with a positive scalar
        // part, at least one step (a stored 0 would mean no rotation);
        // locations in steps of 1/256, or coarser when that does not fit 16
        // bits.
        QVector<BoneTransform> frames;
    };

    struct Track
    {
        WldRef def;
        // 0x1 writes param.
        quint32 flags = 0;
        quint32 param = 0;
    };

    struct Level
    {
        quint32 value = 0;
        float param = 0.0f;
    };

    struct ActorDef
    {
        quint32 flags = 0;
        WldRef ref1;
        WldRef ref2;
        QVector<QVector<Level>> actions;
        QVector<WldRef> models;
    };

    struct Actor
    {
        WldRef def;
        quint32 flags = 0;
        WldRef ref;
        vec3 location;
        // Degrees about x, y and z, stored in 512ths of a turn.
        vec3 rotation;
        float param = 0.0f;
        // Only x and y are stored.
        vec3 scale = vec3(1.0f, 1.0f, 1.0f);
        WldRef lighting;
    };

    static unsigned int addHierSpriteDef(WldWriter &wld, const QString &name,
                                         const HierSpriteDef &def);
    static unsigned int addHierSprite(WldWriter &wld, const QString &name,
                                      const HierSprite &sprite);
    static unsigned int addTrackDef(WldWriter &wld, const QString &name, const TrackDef &def);
    static unsigned int addTrack(WldWriter &wld, const QString &name, const Track &track);
    static unsigned int addActorDef(WldWriter &wld, const QString &name, const ActorDef &def);
    static unsigned int addActor(WldWriter &wld, const QString &name, const Actor &actor);

    // The eight stored values of one frame: rotation w, x, y, z, then
    // location x, y, z and their common divisor.
    static void encodeFrame(const BoneTransform &frame, qint16 values[8]);
};

#endif
