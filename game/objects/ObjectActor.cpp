/*
 * Places one mesh in the world and works out where its baked vertex colours sit in a buffer's
 * colour list. The three constructors differ in where the placement comes from, and each ends in
 * update(), which derives bounds and matrix. Colours take two steps: placeColorData() fixes the
 * segment, then writeColorData() copies as many values as the segment counts, so placing has to
 * come first.
 */
#include "game/objects/ObjectActor.h"

#include "core/catalogue/ObjectInfo.h"
#include "core/wld/fragments/ActorFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/model/WLDMesh.h"
#include "render/MeshData.h"

#include <algorithm>

namespace {

// What a mesh vertex without a colour of its own gets.
const uint32_t DEFAULT_VERTEX_COLOR = 0xBFFFFFFFu;

} // namespace

ObjectActor::ObjectActor(ActorFragment *fragment, WLDMesh *mesh, Zone *zone)
    : Actor(Kind, zone), m_mesh(mesh)
{
    m_location = fragment->location;
    m_rotation = vec4::quatFromEuler(fragment->rotation);
    m_scale = fragment->scale;
    // Shared with the definition, which many objects may use.
    if (fragment->lighting && fragment->lighting->def)
        m_colors = fragment->lighting->def->colors;
    update();
}

ObjectActor::ObjectActor(const ObjectInfo &info, WLDMesh *mesh, Zone *zone)
    : Actor(Kind, zone), m_mesh(mesh), m_groundSpawn(true)
{
    m_location = info.position;
    m_rotation = vec4::quatFromEuler(vec3(0.0f, 0.0f, info.heading));
    update();
}

ObjectActor::ObjectActor(WLDMesh *mesh, Zone *zone)
    : Actor(Kind, zone), m_mesh(mesh), m_equipment(true)
{
    update();
}

ObjectActor::~ObjectActor() = default;

// Box and matrix go through the same steps: inner rotation, inner translation, scale, rotation,
// location. The product lists them in reverse because its rightmost factor acts first, so a change
// to one order needs the same change in the other.
void ObjectActor::update()
{
    AABox box = m_mesh->boundsAA();
    box.rotate(m_innerRotation);
    box.translate(m_innerTranslation);
    box.scale(m_scale);
    box.rotate(m_rotation);
    box.translate(m_location);
    m_bounds = box;
    m_modelMatrix = matrix4::translate(m_location) * matrix4::rotate(m_rotation) *
                    matrix4::scale(m_scale.x, m_scale.y, m_scale.z) *
                    matrix4::translate(m_innerTranslation) * matrix4::rotate(m_innerRotation);
}

uint32_t ObjectActor::placeColorData(uint32_t end)
{
    m_colorSegment = BufferSegment();
    m_colorSegment.elementSize = sizeof(uint32_t);
    m_colorSegment.offset = end;
    if (m_colors.isEmpty())
        return end;
    // A colour list of another length than the mesh would be read past its end.
    const MeshData *data = m_mesh->data();
    const uint32_t firstVertex = data ? data->vertexSegment.offset : 0;
    const uint32_t vertexCount =
        data ? data->vertexSegment.count : uint32_t(m_mesh->def()->vertexCount());
    if (vertexCount == 0)
        return end;
    // The start cannot lie before firstVertex, or the unsigned offset would wrap. With end 100,
    // first vertex 40 and 24 vertices, the offset is 60, vertex 40 finds its colour at 100 and 124
    // is returned; with end 10, the start moves to 40 and the offset is 0.
    const uint32_t start = std::max(end, firstVertex);
    m_colorSegment.offset = start - firstVertex;
    m_colorSegment.count = vertexCount;
    return start + vertexCount;
}

uint32_t ObjectActor::colorStart() const
{
    const MeshData *data = m_mesh->data();
    return m_colorSegment.offset + (data ? data->vertexSegment.offset : 0);
}

void ObjectActor::writeColorData(QVector<uint32_t> &out) const
{
    // Read through at(): operator[] would give every object its own copy of the shared colours.
    for (uint32_t i = 0; i < m_colorSegment.count; i++)
        out.append(i < uint32_t(m_colors.size()) ? m_colors.at(int(i)) : DEFAULT_VERTEX_COLOR);
}
