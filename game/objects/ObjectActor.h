#ifndef TARVANE_GAME_OBJECTS_OBJECTACTOR_H
#define TARVANE_GAME_OBJECTS_OBJECTACTOR_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "game/world/Actor.h"
#include "render/BufferSegment.h"

#include <QVector>

#include <cstdint>

class ActorFragment;
class ObjectPack;
class WLDMesh;
struct ObjectInfo;

// A model of an object pack placed in the world: a zone object with its baked vertex
// colours, a ground spawn of the server, or an object that a character holds.
class ObjectActor : public Actor
{
public:
    static const ActorType Kind = Object;

    // A placed zone object.
    ObjectActor(ActorFragment *fragment, WLDMesh *mesh, Zone *zone);
    // A ground spawn.
    ObjectActor(const ObjectInfo &info, WLDMesh *mesh, Zone *zone);
    // An equipment object.
    ObjectActor(WLDMesh *mesh, Zone *zone);
    ~ObjectActor() override;

    WLDMesh *mesh() const { return m_mesh; }
    ObjectPack *pack() const { return m_pack; }
    void setPack(ObjectPack *pack) { m_pack = pack; }
    bool isGroundSpawn() const { return m_groundSpawn; }
    bool isEquipment() const { return m_equipment; }
    bool isIndexed() const { return m_indexed; }
    void setIndexed(bool indexed) { m_indexed = indexed; }

    // The setters leave bounds and matrix as they were until update().
    void setLocation(const vec3 &location) { m_location = location; }
    const vec4 &rotation() const { return m_rotation; }
    void setRotation(const vec4 &rotation) { m_rotation = rotation; }
    const vec4 &innerRotation() const { return m_innerRotation; }
    void setInnerRotation(const vec4 &rotation) { m_innerRotation = rotation; }
    const vec3 &innerTranslation() const { return m_innerTranslation; }
    void setInnerTranslation(const vec3 &translation) { m_innerTranslation = translation; }
    const vec3 &scale() const { return m_scale; }
    void setScale(const vec3 &scale) { m_scale = scale; }

    const matrix4 &modelMatrix() const { return m_modelMatrix; }
    const QVector<uint32_t> &colors() const { return m_colors; }
    const BufferSegment &colorSegment() const { return m_colorSegment; }

    // Recomputes the bounds and the model matrix.
    void update();

    // Places the colours in a buffer's colour list at end or later, one per vertex of the
    // mesh, so that the colour of a vertex is found at its index in the buffer, as the
    // renderer reads it; returns the end of the list with them. The mesh must already be in
    // the buffer. Without colours the segment stays empty.
    uint32_t placeColorData(uint32_t end);
    // Where placeColorData put the colours in the list.
    uint32_t colorStart() const;
    // Appends the placed colours to out (missing ones get the mesh's default colour, extra
    // ones are dropped).
    void writeColorData(QVector<uint32_t> &out) const;
    // Takes the colour segment of an object that imported the same colours for the same mesh.
    void shareColorSegment(const ObjectActor &other) { m_colorSegment = other.m_colorSegment; }
    // Once the colours are in the GPU's buffer only the segment is read.
    void releaseColors() { m_colors = {}; }

private:
    WLDMesh *m_mesh;
    ObjectPack *m_pack = nullptr;
    bool m_groundSpawn = false;
    bool m_equipment = false;
    bool m_indexed = false;
    vec4 m_rotation = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    vec4 m_innerRotation = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    vec3 m_innerTranslation;
    vec3 m_scale = vec3(1.0f, 1.0f, 1.0f);
    matrix4 m_modelMatrix;
    QVector<uint32_t> m_colors;
    BufferSegment m_colorSegment;
};

#endif
