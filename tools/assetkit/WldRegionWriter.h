#ifndef TARVANE_TOOLS_ASSETKIT_WLDREGIONWRITER_H
#define TARVANE_TOOLS_ASSETKIT_WLDREGIONWRITER_H

#include "core/math/Vectors.h"
#include "core/wld/fragments/Fragment34.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "tools/assetkit/WldRef.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class WldWriter;

// Writes the region, light and particle fragments from typed descriptions
// whose fields mirror the loaded fragment classes. Each add function appends
// one fragment and returns its ID; optional fields are written exactly when
// the description's flags announce them.
class WldRegionWriter
{
public:
    struct Region
    {
        // 0x80 writes byte-coded visibility lists, else 0x10 word-coded ones.
        quint32 flags = 0;
        WldRef ref;
        // params[0], [1] and [6] count the zero-filled blocks of 12, 8 and 28
        // bytes written in front of the lists; params[7] is written as the
        // number of lists.
        quint32 params[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        // Each list: ascending 1-based region numbers, coded by the writer.
        QVector<QVector<quint16>> visibleLists;
        // When not empty, written instead of visibleLists: each entry is one
        // list's coded bytes as they are (a word-coded list gets a zero byte
        // added when its length is odd).
        QVector<QByteArray> codedLists;
    };

    struct RegionType
    {
        quint32 flags = 0;
        QVector<quint32> regions;
        QByteArray nameData;
    };

    struct RegionLight
    {
        WldRef light;
        quint32 flags = 0;
        QVector<quint32> regions;
    };

    struct LightDef
    {
        // 0x10 writes level and colour (and param with 0x8); without it only
        // color.x is written, as a grey light of level 1.
        quint32 flags = 0;
        quint32 param1 = 0;
        quint32 param = 0;
        float level = 0.0f;
        vec3 color;
    };

    struct Light
    {
        WldRef def;
        quint32 flags = 0;
    };

    struct LightSource
    {
        WldRef light;
        quint32 flags = 0;
        vec3 position;
        float radius = 0.0f;
    };

    struct SpellParticleDef
    {
        quint32 flags = 0;
        WldRef sprite;
        quint32 param = 0;
    };

    struct SpellParticle
    {
        WldRef def;
        quint32 flags = 0;
    };

    struct ParticleEmitter
    {
        quint32 header[4] = {0, 0, 0, 0};
        Fragment34::Values values;
        WldRef particleDef;
    };

    static unsigned int addRegionTree(WldWriter &wld, const QString &name,
                                      const QVector<RegionTreeFragment::Node> &nodes);
    static unsigned int addRegion(WldWriter &wld, const QString &name, const Region &region);
    static unsigned int addRegionType(WldWriter &wld, const QString &name, const RegionType &type);
    static unsigned int addRegionLight(WldWriter &wld, const QString &name,
                                       const RegionLight &light);
    static unsigned int addLightDef(WldWriter &wld, const QString &name, const LightDef &def);
    static unsigned int addLight(WldWriter &wld, const QString &name, const Light &light);
    static unsigned int addLightSource(WldWriter &wld, const QString &name,
                                       const LightSource &source);
    static unsigned int addSpellParticleDef(WldWriter &wld, const QString &name,
                                            const SpellParticleDef &def);
    static unsigned int addSpellParticle(WldWriter &wld, const QString &name,
                                         const SpellParticle &particle);
    static unsigned int addParticleEmitter(WldWriter &wld, const QString &name,
                                           const ParticleEmitter &emitter);

    // The coded form of a list of ascending, distinct 1-based region numbers.
    static QByteArray encodeVisibility(const QVector<quint16> &regions);
};

#endif
