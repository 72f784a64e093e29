#ifndef TARVANE_GAME_ZONE_REGIONACTOR_H
#define TARVANE_GAME_ZONE_REGIONACTOR_H

#include "core/wld/fragments/RegionVisibility.h"
#include "game/world/Actor.h"
#include "game/zone/ZoneRegionType.h"

#include <QVector>

class CharacterActor;
class CollisionShape;
class WLDMesh;

// One terrain region: its mesh, type, the regions visible from it and the characters in it.
// Its collision shape is built the first time something collides with it.
class RegionActor : public Actor
{
public:
    static constexpr ActorType Kind = Region;

    // The mesh stays the terrain's, which deletes it with the region.
    RegionActor(WLDMesh *mesh, Zone *zone);
    ~RegionActor() override;

    WLDMesh *mesh() const { return m_mesh; }
    ZoneRegionType regionType() const { return m_regionType; }
    void setRegionType(ZoneRegionType type) { m_regionType = type; }
    unsigned zonePointID() const { return m_zonePointID; }
    void setZonePointID(unsigned id) { m_zonePointID = id; }
    RegionVisibility &nearbyRegions() { return m_nearbyRegions; }
    const RegionVisibility &nearbyRegions() const { return m_nearbyRegions; }
    // Not owned.
    const QVector<CharacterActor *> &characters() const { return m_characters; }

    // Once only; the order of the others is kept on removal.
    void addCharacter(CharacterActor *character);
    void removeCharacter(CharacterActor *character);

    // The region's solid polygons as a static mesh of the zone's collision world, each face
    // tagged with its polygon number; null without a mesh or a zone.
    CollisionShape *loadShape();

private:
    int findCharacter(CharacterActor *character) const;

    WLDMesh *m_mesh;
    ZoneRegionType m_regionType = NormalRegion;
    unsigned m_zonePointID = 0;
    RegionVisibility m_nearbyRegions;
    QVector<CharacterActor *> m_characters;
};

#endif
