/*
 * Keeps the list of characters in a region and turns the region's mesh into a collision shape on
 * request. Adding and removing both go through findCharacter(), which compares pointers.
 * loadShape() builds the shape once, hands it to the Actor base through setShape() and returns
 * that same shape on later calls.
 */
#include "game/zone/RegionActor.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/collision/CollisionWorld.h"
#include "game/model/WLDMesh.h"
#include "game/zone/Zone.h"

namespace {

// Polygons with this flag can be walked through.
const quint16 PASSABLE_POLYGON = 0x10;

} // namespace

RegionActor::RegionActor(WLDMesh *mesh, Zone *zone) : Actor(Region, zone), m_mesh(mesh)
{
    if (m_mesh)
        m_bounds = m_mesh->boundsAA();
}

RegionActor::~RegionActor() = default;

void RegionActor::addCharacter(CharacterActor *character)
{
    if (findCharacter(character) < 0)
        m_characters.append(character);
}

void RegionActor::removeCharacter(CharacterActor *character)
{
    const int index = findCharacter(character);
    if (index >= 0)
        m_characters.remove(index);
}

int RegionActor::findCharacter(CharacterActor *character) const
{
    return m_characters.indexOf(character);
}

CollisionShape *RegionActor::loadShape()
{
    if (!m_mesh || !m_mesh->def() || !zone())
        return nullptr;
    if (shape())
        return shape();
    CollisionWorld *world = zone()->collisionWorld();
    CollisionShape *tree = world->createTriangleMesh();
    setShape(world, tree);
    const MeshDefFragment *def = m_mesh->def();
    // Three indices make a polygon, and the division drops an incomplete one at the end: 7 indices
    // give 2 polygons.
    const int polygons = def->indices.size() / 3;
    const int vertexCount = def->vertexCount();
    // The number i counts skipped polygons too: if polygon 0 is passable, the first face added is
    // tagged 1.
    for (int i = 0; i < polygons; i++) {
        // Polygons beyond the end of polygonFlags count as solid.
        if (i < def->polygonFlags.size() && (def->polygonFlags[i] & PASSABLE_POLYGON))
            continue;
        vec3 face[3];
        bool inside = true;
        for (int j = 0; j < 3; j++) {
            const int index = def->indices[i * 3 + j];
            inside = inside && index < vertexCount;
            if (inside)
                face[j] = def->vertex(index) + def->center;
        }
        // A polygon naming a vertex the mesh does not have is no surface.
        if (inside)
            world->addFace(tree, face, i);
    }
    world->endBuild(tree);
    return tree;
}
