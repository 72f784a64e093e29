/*
 * Turns each description into a WldBody filled in file order, then hands it to
 * WldWriter::addFragment under the fragment class's KIND. References go through WldRef, so a
 * fragment referred to by ID has to be added first. Counts are taken from the list sizes, while
 * flags go out as the caller set them. Only the mesh definition also converts floats to fixed
 * point.
 */
#include "tools/assetkit/WldGeometryWriter.h"

#include "core/wld/fragments/BitmapNameFragment.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "core/wld/fragments/MeshLightingDefFragment.h"
#include "core/wld/fragments/MeshLightingFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <cmath>

namespace {

// Writes no count, as addMeshDef has already put the three list lengths in front. Each entry is 4
// bytes, count before index.
void writeGroups(WldBody &body, const QVector<MeshDefFragment::Group> &groups)
{
    for (const MeshDefFragment::Group &group : groups) {
        body.u16(group.count).u16(group.index);
    }
}

// Maps 1.0 to 127 and -1.0 to -127; 0.5 gives 63.5, which rounds away from zero to 64. The clamp
// comes before the cast because converting a float outside the target range is undefined.
qint8 toFixed8(float value)
{
    const float scaled = std::round(value * 127.0f);
    return qint8(qBound(-128.0f, scaled, 127.0f));
}

} // namespace

// With scale 256, 1.5 becomes 384, while 200 would be 51200 and is held at 32767.
qint16 WldGeometryWriter::toFixed16(float value, float scale)
{
    const float scaled = std::round(value * scale);
    return qint16(qBound(-32768.0f, scaled, 32767.0f));
}

unsigned int WldGeometryWriter::addBitmapName(WldWriter &wld, const QString &name,
                                              const QString &fileName, quint32 param)
{
    // The length counts the closing NUL, so "a.bmp" gives 6 and exactly 6 encoded bytes follow.
    const int length = fileName.size() + 1;
    WldBody body(&wld);
    body.u32(param).u16(quint16(length)).encodedString(fileName, length);
    return wld.addFragment(BitmapNameFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addSpriteDef(WldWriter &wld, const QString &name,
                                             const SpriteDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags).u32(quint32(def.bitmaps.size()));
    // Both optional words sit between the count and the references, param first; a value set
    // without its flag is left out.
    if (def.flags & SpriteDefFragment::HAS_PARAM) {
        body.u32(def.param);
    }
    if (def.flags & SpriteDefFragment::HAS_DURATION) {
        body.u32(def.duration);
    }
    for (const WldRef &bitmap : def.bitmaps) {
        bitmap.writeTo(body);
    }
    return wld.addFragment(SpriteDefFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addSprite(WldWriter &wld, const QString &name, const Sprite &sprite)
{
    WldBody body(&wld);
    sprite.def.writeTo(body);
    body.u32(sprite.flags);
    return wld.addFragment(SpriteFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addMaterialDef(WldWriter &wld, const QString &name,
                                               const MaterialDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags).u32(def.renderMode).u32(def.param1).f32(def.param2).f32(def.param3);
    def.sprite.writeTo(body);
    body.f32(def.param4);
    return wld.addFragment(MaterialDefFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addMaterialPalette(WldWriter &wld, const QString &name,
                                                   const MaterialPalette &palette)
{
    WldBody body(&wld);
    body.u32(palette.flags).u32(quint32(palette.materials.size()));
    for (const WldRef &material : palette.materials) {
        material.writeTo(body);
    }
    return wld.addFragment(MaterialPaletteFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addMeshDef(WldWriter &wld, const QString &name, const MeshDef &def)
{
    AABox box = def.storedBox;
    if (!def.hasStoredBox) {
        box = AABox();
        for (int i = 0; i < def.vertices.size(); ++i) {
            // The first vertex seeds the box; extending a default box instead could take in a
            // point that no vertex has. An empty list keeps the default box.
            if (i == 0) {
                box = AABox(def.vertices[0], def.vertices[0]);
            } else {
                box.extendTo(def.vertices[i]);
            }
        }
    }

    WldBody body(&wld);
    body.u32(def.flags);
    def.palette.writeTo(body);
    for (const WldRef &ref : def.refs) {
        ref.writeTo(body);
    }
    body.f32(def.center.x).f32(def.center.y).f32(def.center.z);
    body.u32(def.params[0]).u32(def.params[1]).u32(def.params[2]).f32(def.paramF);
    body.f32(box.low.x).f32(box.low.y).f32(box.low.z);
    body.f32(box.high.x).f32(box.high.y).f32(box.high.z);
    // The counts stand together in front of the lists. Indices have none of their own: three are
    // written for each entry of polygonFlags.
    body.u16(quint16(def.vertices.size()))
        .u16(quint16(def.texCoords.size()))
        .u16(quint16(def.normals.size()))
        .u16(quint16(def.colors.size()))
        .u16(quint16(def.polygonFlags.size()))
        .u16(quint16(def.vertexPieces.size()))
        .u16(quint16(def.materialGroups.size()))
        .u16(quint16(def.vertexMaterialGroups.size()))
        .u16(def.size9)
        .i16(def.scaleShift);

    // The remainder keeps the shift below 32, the width of the shifted value, as a larger shift is
    // undefined. A scaleShift of 3 gives scale 8, so 1.3 becomes 10.4 and is stored as 10, meaning
    // 1.25.
    const float scale = float(1u << (unsigned(def.scaleShift) % 32));
    for (const vec3 &v : def.vertices) {
        body.i16(toFixed16(v.x, scale)).i16(toFixed16(v.y, scale)).i16(toFixed16(v.z, scale));
    }
    for (const vec2 &t : def.texCoords) {
        body.i16(toFixed16(t.x, 256.0f)).i16(toFixed16(t.y, 256.0f));
    }
    for (const vec3 &n : def.normals) {
        body.i8(toFixed8(n.x)).i8(toFixed8(n.y)).i8(toFixed8(n.z));
    }
    // Stored as R G B A bytes: the loaded value's red byte comes first.
    for (quint32 c : def.colors) {
        body.u8(quint8(c >> 16)).u8(quint8(c >> 8)).u8(quint8(c)).u8(quint8(c >> 24));
    }
    for (int i = 0; i < def.polygonFlags.size(); ++i) {
        body.u16(def.polygonFlags[i]);
        for (int k = 0; k < 3; ++k) {
            // Polygon 2 takes indices 6 to 8; those missing from a short list are written as 0, so
            // the polygon still fills 8 bytes.
            const int at = i * 3 + k;
            body.u16(at < def.indices.size() ? def.indices[at] : 0);
        }
    }
    writeGroups(body, def.vertexPieces);
    writeGroups(body, def.materialGroups);
    writeGroups(body, def.vertexMaterialGroups);
    return wld.addFragment(MeshDefFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addMesh(WldWriter &wld, const QString &name, const Mesh &mesh)
{
    WldBody body(&wld);
    mesh.def.writeTo(body);
    body.u32(mesh.flags);
    return wld.addFragment(MeshFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addMeshLightingDef(WldWriter &wld, const QString &name,
                                                   const MeshLightingDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags).u32(quint32(def.colors.size()));
    body.u32(def.param1).u32(def.param2).u32(def.param3);
    // Unlike the mesh colours, these go out low byte first: 0xFF102030 becomes 30 20 10 FF, where
    // addMeshDef writes 10 20 30 FF.
    for (quint32 c : def.colors) {
        body.u32(c);
    }
    return wld.addFragment(MeshLightingDefFragment::KIND, name, body);
}

unsigned int WldGeometryWriter::addMeshLighting(WldWriter &wld, const QString &name,
                                                const MeshLighting &lighting)
{
    WldBody body(&wld);
    lighting.def.writeTo(body);
    body.u32(lighting.flags);
    return wld.addFragment(MeshLightingFragment::KIND, name, body);
}
