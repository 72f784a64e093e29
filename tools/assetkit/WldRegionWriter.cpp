/*
 * Fills a WldBody for each description in file order and passes it to WldWriter::addFragment. The
 * region fragment takes the most work: its visibility lists are either supplied ready coded or
 * run-length coded by encodeVisibility, then written by writeList with a length in bytes or words.
 * The helpers above encodeVisibility produce the long forms of its codes.
 */
#include "tools/assetkit/WldRegionWriter.h"

#include "core/wld/fragments/LightDefFragment.h"
#include "core/wld/fragments/LightFragment.h"
#include "core/wld/fragments/LightSourceFragment.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionLightFragment.h"
#include "core/wld/fragments/RegionTypeFragment.h"
#include "core/wld/fragments/SpellParticleDefFragment.h"
#include "core/wld/fragments/SpellParticleFragment.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

namespace {

// The count goes low byte first; callers cap it at 0xFFFF because only two bytes are kept.
void appendCounted(QByteArray &out, char code, unsigned int count)
{
    out.append(code);
    out.append(char(count & 0xFF));
    out.append(char(count >> 8));
}

// A count of 0 adds nothing, and 1 to 0x3E is its own code byte. Larger counts follow the byte
// 0x3F: 69 becomes 3F 45 00. What exceeds 0xFFFF goes into further codes.
void appendSkip(QByteArray &out, unsigned int count)
{
    while (count > 0) {
        if (count <= 0x3E) {
            out.append(char(count));
            return;
        }
        const unsigned int step = qMin(count, 0xFFFFu);
        appendCounted(out, char(0x3F), step);
        count -= step;
    }
}

// Same scheme as appendSkip, raised by 0xC0: 10 visible regions become CA, 62 become FE, and FF
// announces a two-byte count.
void appendVisible(QByteArray &out, unsigned int count)
{
    while (count > 0) {
        if (count <= 0x3E) {
            out.append(char(0xC0 + count));
            return;
        }
        const unsigned int step = qMin(count, 0xFFFFu);
        appendCounted(out, char(0xFF), step);
        count -= step;
    }
}

void writeList(WldBody &body, QByteArray coded, bool byteCoded)
{
    // Word-coded lists give their length in words, so 3 bytes are padded to 4 and the length
    // written is 2. The list is passed by value, which leaves the caller's copy unpadded.
    if (!byteCoded && coded.size() % 2) {
        coded.append('\0');
    }
    body.u16(quint16(byteCoded ? coded.size() : coded.size() / 2)).bytes(coded);
}

} // namespace

// Splits the list into runs of consecutive numbers, with next holding the first region not yet
// coded. Numbers have to be ascending, distinct and at least 1, otherwise first - next wraps round
// to a huge skip. Regions after the last run are not coded, and an empty list gives no bytes.
QByteArray WldRegionWriter::encodeVisibility(const QVector<quint16> &regions)
{
    QByteArray out;
    unsigned int next = 1;
    for (int i = 0; i < regions.size();) {
        const unsigned int first = regions[i];
        int end = i + 1;
        while (end < regions.size() && regions[end] == regions[end - 1] + 1) {
            ++end;
        }
        const unsigned int skip = first - next;
        const unsigned int run = unsigned(end - i);
        // Short gaps before short runs share one byte.
        if (skip <= 7 && run <= 7) {
            // A list starting 3, 4, 5 and then a gap has skip 2 and run 3, giving 0x40 | 0x10 | 3
            // = 0x53. Three bits for each part set the limit of 7.
            out.append(char(0x40 | skip << 3 | run));
        } else {
            appendSkip(out, skip);
            appendVisible(out, run);
        }
        next = first + run;
        i = end;
    }
    return out;
}

unsigned int WldRegionWriter::addRegionTree(WldWriter &wld, const QString &name,
                                            const QVector<RegionTreeFragment::Node> &nodes)
{
    WldBody body(&wld);
    body.u32(quint32(nodes.size()));
    for (const RegionTreeFragment::Node &node : nodes) {
        body.f32(node.normal.x).f32(node.normal.y).f32(node.normal.z).f32(node.distance);
        body.u32(node.region).u32(node.left).u32(node.right);
    }
    return wld.addFragment(RegionTreeFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addRegion(WldWriter &wld, const QString &name, const Region &region)
{
    // The byte flag wins when both are set. With neither, the list count is still written but no
    // list follows.
    const bool byteCoded = region.flags & RegionFragment::BYTE_CODED_VISIBILITY;
    const bool coded = byteCoded || (region.flags & RegionFragment::WORD_CODED_VISIBILITY);
    QVector<QByteArray> lists = region.codedLists;
    if (lists.isEmpty()) {
        for (const QVector<quint16> &visible : region.visibleLists) {
            lists.append(encodeVisibility(visible));
        }
    }

    WldBody body(&wld);
    body.u32(region.flags);
    region.ref.writeTo(body);
    // Only seven params are written; the list count takes the place of the eighth.
    for (int i = 0; i < 7; ++i) {
        body.u32(region.params[i]);
    }
    body.u32(quint32(lists.size()));
    // With params[0] = 2, params[1] = 1 and params[6] = 1 this is 24 + 8 + 28 = 60 bytes.
    const qint64 filler =
        12ll * region.params[0] + 8ll * region.params[1] + 28ll * region.params[6];
    body.bytes(QByteArray(int(filler), '\0'));
    if (coded) {
        for (const QByteArray &list : lists) {
            writeList(body, list, byteCoded);
        }
    }
    return wld.addFragment(RegionFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addRegionType(WldWriter &wld, const QString &name,
                                            const RegionType &type)
{
    WldBody body(&wld);
    body.u32(type.flags).u32(quint32(type.regions.size()));
    for (quint32 region : type.regions) {
        body.u32(region);
    }
    // The length is in bytes and nameData goes out as it is, so the caller supplies it in its
    // stored form.
    body.u32(quint32(type.nameData.size())).bytes(type.nameData);
    return wld.addFragment(RegionTypeFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addRegionLight(WldWriter &wld, const QString &name,
                                             const RegionLight &light)
{
    WldBody body(&wld);
    light.light.writeTo(body);
    body.u32(light.flags).u32(quint32(light.regions.size()));
    for (quint32 region : light.regions) {
        body.u32(region);
    }
    return wld.addFragment(RegionLightFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addLightDef(WldWriter &wld, const QString &name, const LightDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags).u32(def.param1);
    // HAS_PARAM counts only together with HAS_COLOR: both add 20 bytes, HAS_COLOR alone 16, and
    // without HAS_COLOR 4 follow.
    if (def.flags & LightDefFragment::HAS_COLOR) {
        if (def.flags & LightDefFragment::HAS_PARAM) {
            body.u32(def.param);
        }
        body.f32(def.level).f32(def.color.x).f32(def.color.y).f32(def.color.z);
    } else {
        body.f32(def.color.x);
    }
    return wld.addFragment(LightDefFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addLight(WldWriter &wld, const QString &name, const Light &light)
{
    WldBody body(&wld);
    light.def.writeTo(body);
    body.u32(light.flags);
    return wld.addFragment(LightFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addLightSource(WldWriter &wld, const QString &name,
                                             const LightSource &source)
{
    WldBody body(&wld);
    source.light.writeTo(body);
    body.u32(source.flags).f32(source.position.x).f32(source.position.y).f32(source.position.z);
    body.f32(source.radius);
    return wld.addFragment(LightSourceFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addSpellParticleDef(WldWriter &wld, const QString &name,
                                                  const SpellParticleDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags);
    def.sprite.writeTo(body);
    body.u32(def.param);
    return wld.addFragment(SpellParticleDefFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addSpellParticle(WldWriter &wld, const QString &name,
                                               const SpellParticle &particle)
{
    WldBody body(&wld);
    particle.def.writeTo(body);
    body.u32(particle.flags);
    return wld.addFragment(SpellParticleFragment::KIND, name, body);
}

unsigned int WldRegionWriter::addParticleEmitter(WldWriter &wld, const QString &name,
                                                 const ParticleEmitter &emitter)
{
    const Fragment34::Values &v = emitter.values;
    WldBody body(&wld);
    for (quint32 word : emitter.header) {
        body.u32(word);
    }
    // Each field needs the writer for its type: a float handed to u32 would be converted to an
    // integer instead of keeping its bits. With header and reference the body is 21 values, 84
    // bytes.
    body.u32(v.i0).u32(v.i1).u32(v.i2).u32(v.i3).u32(v.i4).u32(v.i5);
    body.f32(v.f6).f32(v.f7).u32(v.i8);
    body.f32(v.f9).f32(v.f10).f32(v.f11).f32(v.f12);
    body.u32(v.i13).f32(v.f14).f32(v.f15);
    emitter.particleDef.writeTo(body);
    return wld.addFragment(Fragment34::KIND, name, body);
}
