/*
 * Keeps the object and character packs shared by the game and finds models in them by name. The
 * load methods return a listed pack when the WLD name is already known, and otherwise load a new
 * one. Character searches ask the zone's packs, supplied by the host, before the shared ones. The
 * file also builds a capsule mesh from a binary STL file, with its own buffer and material array.
 * clear() frees the built-in data and the listed packs.
 */
#include "game/pack/GamePacks.h"

#include "game/model/CharacterModel.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/ObjectPack.h"
#include "game/pack/PackHost.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Binary STL: an 80-byte header, a 4-byte triangle count, then 50 bytes per triangle, made of a
// normal and three corners (48 bytes) and a 2-byte attribute that is not read here.
const int STL_HEADER_SIZE = 80;
const int STL_PREFIX_SIZE = STL_HEADER_SIZE + 4;
const int STL_TRIANGLE_SIZE = 50;
// Links the material group made in importSTLMesh() to the entry set in loadBuiltinOjects(); both
// must use the same number.
const unsigned BUILTIN_MATERIAL = 1;

// The result is both the name of the WLD file in the archive and the key by which loaded packs are
// recognised. Without a WLD name, "global_chr1.s3d" loaded for characters gives "global_chr.wld".
QString packName(const QString &archivePath, const QString &wldName, bool characters)
{
    if (!wldName.isNull())
        return wldName;
    QString base = QFileInfo(archivePath).completeBaseName();
    if (characters && base == QLatin1String("global_chr1"))
        base = QStringLiteral("global_chr");
    return base + ".wld";
}

quint32 readU32(const char *p)
{
    // Reads little-endian on any host and at any alignment. The unsigned bytes prevent sign
    // extension: 01 02 00 00 gives 513.
    const uchar *b = reinterpret_cast<const uchar *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

float readFloat(const char *p)
{
    const quint32 bits = readU32(p);
    float value;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

vec3 readVec3(const char *p)
{
    return vec3(readFloat(p), readFloat(p + 4), readFloat(p + 8));
}

} // namespace

GamePacks::GamePacks(PackHost *host) : m_host(host) {}

GamePacks::~GamePacks()
{
    clear();
}

ObjectPack *GamePacks::loadObjects(const QString &archivePath, const QString &wldName)
{
    const QString name = packName(archivePath, wldName, false);
    // Only the name is compared, so two archive paths that lead to the same WLD name share the
    // pack loaded first. A failed load is not remembered, and the next call tries again.
    for (ObjectPack *pack : m_objectPacks) {
        if (pack->name() == name)
            return pack;
    }
    ObjectPack *pack = new ObjectPack(name, m_host);
    if (!pack->load(archivePath, name)) {
        delete pack;
        return nullptr;
    }
    m_objectPacks.append(pack);
    return pack;
}

CharacterPack *GamePacks::loadCharacters(const QString &archivePath, const QString &wldName,
                                         bool own)
{
    const QString name = packName(archivePath, wldName, true);
    for (CharacterPack *pack : m_characterPacks) {
        if (pack->name() == name)
            return pack;
    }
    CharacterPack *pack = new CharacterPack(name, m_host);
    if (!pack->load(archivePath, name)) {
        delete pack;
        return nullptr;
    }
    // With own false a new pack is not listed: later searches do not see it, and clear() does not
    // delete it. A pack found in the list above is returned whatever own says.
    if (own)
        m_characterPacks.append(pack);
    pack->resolveAnimations();
    return pack;
}

ObjectPack *GamePacks::findObjectPack(const QString &modelName) const
{
    // The pack loaded first wins when several contain the model.
    for (ObjectPack *pack : m_objectPacks) {
        if (pack->models().contains(modelName))
            return pack;
    }
    return nullptr;
}

CharacterPack *GamePacks::findCharacterPack(const QString &actorName) const
{
    const QList<CharacterPack *> zonePacks =
        m_host ? m_host->zoneCharacterPacks() : QList<CharacterPack *>();
    // Zone packs come first, so a zone's version of a character hides the shared one. The zone
    // list may contain null entries.
    for (const QList<CharacterPack *> &packs : {zonePacks, m_characterPacks}) {
        for (CharacterPack *pack : packs) {
            if (pack && pack->models().contains(actorName))
                return pack;
        }
    }
    return nullptr;
}

CharacterModel *GamePacks::findCharacter(const QString &actorName) const
{
    CharacterPack *pack = findCharacterPack(actorName);
    return pack ? pack->models().value(actorName, nullptr) : nullptr;
}

void GamePacks::update(const GameUpdate &update)
{
    // Reaches the listed packs only; a zone updates its own object pack itself.
    for (ObjectPack *pack : m_objectPacks)
        pack->update(update);
}

bool GamePacks::loadBuiltinOjects(const QString &assetDir)
{
    const QString path = QStringLiteral("%1/capsule.stl").arg(assetDir);
    if (!QFile::exists(path))
        return false;
    // Runs after the file test, so a missing file leaves the earlier built-in data in place. The
    // buffer must exist before the mesh is loaded, because the import writes into it.
    clearBuiltins();
    m_builtinBuffer = new MeshBuffer();
    m_capsule = loadBuiltinSTLMesh(path);
    Material *material = new Material();
    material->setOpaque(false);
    m_builtinMaterials = new MaterialArray();
    m_builtinMaterials->setMaterial(BUILTIN_MATERIAL, material);
    return true;
}

MeshData *GamePacks::loadBuiltinSTLMesh(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray prefix = file.read(STL_PREFIX_SIZE);
    if (prefix.size() < STL_PREFIX_SIZE)
        return nullptr;
    // Two triangles need 84 + 2 * 50 = 184 bytes. Bytes beyond that are not read.
    const quint64 needed =
        quint64(STL_PREFIX_SIZE) + quint64(STL_TRIANGLE_SIZE) * readU32(prefix.constData() + 80);
    if (quint64(file.size()) < needed)
        return nullptr;
    const QByteArray triangles = file.read(qint64(needed) - STL_PREFIX_SIZE);
    return importSTLMesh(prefix + triangles, m_builtinBuffer);
}

MeshData *GamePacks::importSTLMesh(const QByteArray &contents, MeshBuffer *buffer)
{
    if (!buffer || contents.size() < STL_PREFIX_SIZE)
        return nullptr;
    const quint32 count = readU32(contents.constData() + STL_HEADER_SIZE);
    // 64-bit arithmetic: a hostile count must not wrap around the size check.
    if (quint64(contents.size()) < quint64(STL_PREFIX_SIZE) + quint64(STL_TRIANGLE_SIZE) * count)
        return nullptr;
    // Corners are not shared, since each triangle gives its own normal to its three vertices: 12
    // triangles make 36 vertices and 36 indices.
    const unsigned vertexCount = count * 3;
    MeshData *mesh = buffer->createMesh(1);
    mesh->matGroups[0].id = 0;
    mesh->matGroups[0].offset = 0;
    mesh->matGroups[0].count = vertexCount;
    mesh->matGroups[0].material = BUILTIN_MATERIAL;
    mesh->vertexSegment.elementSize = sizeof(Vertex);
    // Both offsets are taken before anything is appended, so the mesh begins at the current end of
    // the buffer.
    mesh->vertexSegment.offset = uint32_t(buffer->vertices.size());
    mesh->vertexSegment.count = vertexCount;
    mesh->indexSegment.elementSize = sizeof(uint32_t);
    mesh->indexSegment.offset = uint32_t(buffer->indices.size());
    mesh->indexSegment.count = vertexCount;
    buffer->vertices.reserve(buffer->vertices.size() + int(vertexCount));
    buffer->indices.reserve(buffer->indices.size() + int(vertexCount));
    for (quint32 t = 0; t < count; t++) {
        // Triangle 1 starts at byte 134: its normal is there, its corners at 146, 158 and 170, and
        // the attribute at 182.
        const char *triangle = contents.constData() + STL_PREFIX_SIZE + t * STL_TRIANGLE_SIZE;
        const vec3 normal = readVec3(triangle);
        for (int k = 0; k < 3; k++) {
            Vertex v;
            v.position = readVec3(triangle + 12 + 12 * k);
            v.normal = normal;
            v.texCoords = vec3(0.0f, 0.0f, 0.0f);
            v.color = 0xFFFFFFFFu;
            v.bone = 0;
            // Appended before the vertex, so the size is the position the vertex is about to take.
            // Indices therefore count from the start of the buffer, not of the mesh.
            buffer->indices.append(uint32_t(buffer->vertices.size()));
            buffer->vertices.append(v);
        }
    }
    return mesh;
}

void GamePacks::clearBuiltins()
{
    RenderContext *ctx = m_host ? m_host->renderContext() : nullptr;
    if (m_builtinBuffer) {
        m_builtinBuffer->clear(ctx);
        delete m_builtinBuffer;
        m_builtinBuffer = nullptr;
    }
    delete m_builtinMaterials;
    m_builtinMaterials = nullptr;
    // The capsule was made by the buffer's createMesh(), so the pointer is only reset here.
    m_capsule = nullptr;
}

void GamePacks::clear()
{
    clearBuiltins();
    qDeleteAll(m_objectPacks);
    m_objectPacks.clear();
    qDeleteAll(m_characterPacks);
    m_characterPacks.clear();
}
