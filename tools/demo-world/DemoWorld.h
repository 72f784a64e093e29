#ifndef TARVANE_TOOLS_DEMOWORLD_DEMOWORLD_H
#define TARVANE_TOOLS_DEMOWORLD_DEMOWORLD_H

#include <QString>

// Writes a complete asset directory: a valley with a village and a lake, a small cave
// reached through a stone gate at the valley's west end, their object, character and sound
// files, the shared character, equipment and sky archives and the capsule.
class DemoWorld
{
public:
    // Short names of the two zones, as the zone catalogue lists them.
    static const char *const VALLEY;
    static const char *const CAVE;
    static constexpr unsigned short VALLEY_ZONE_ID = 1;
    static constexpr unsigned short CAVE_ZONE_ID = 39;
    // Zone point identifiers of the valley's gate to the cave and of the cave's way back.
    static constexpr unsigned GATE_POINT = 1;
    static constexpr unsigned RETURN_POINT = 2;

    // The name of the region type that makes regions a zone line: the destination zone's
    // number and the zone point's identifier.
    static QString zonePointName(unsigned short zoneID, unsigned point);

    explicit DemoWorld(const QString &assetDir);

    // False with error() naming the file that could not be written.
    bool write();
    QString error() const { return m_error; }

private:
    bool writeValley();
    bool writeCave();
    bool writeCharacters();
    bool writeEquipment();
    bool writeSky();
    bool writeCapsule();
    bool fail(const QString &file);

    QString m_dir;
    QString m_error;
};

#endif
