#ifndef TARVANE_TOOLS_STRESSWORLD_STRESSWORLD_H
#define TARVANE_TOOLS_STRESSWORLD_STRESSWORLD_H

#include <QString>

// Writes a complete asset directory around one large zone: the shared archives of the demo
// world, and a zone the size of the largest real ones (terrain regions with a region tree and
// visibility lists, hundreds of materials over textures of mixed sizes and formats, thousands
// of placed objects with baked colours, lights, sound triggers and a character archive).
// Regions, placed objects and lights grow with the scale.
class StressWorld
{
public:
    // How much of everything the zone holds.
    struct Size
    {
        int cellsX = 0;
        int cellsY = 0;
        int objects = 0;
        int models = 0;
        int lights = 0;
        int sounds = 0;
        int groundTextures = 0;
        int groundMaterials = 0;
        int objectTextures = 0;
        int characters = 0;
        int animations = 0;
    };

    // The zone's catalogue number.
    static constexpr unsigned short ZONE_ID = 2;
    // Region numbers are 16 bits wide in the files, which the largest scale still fits.
    static constexpr int MAX_SCALE = 16;

    // The size at a scale from 1 to MAX_SCALE.
    static Size sizeAt(int scale);
    // The zone's short name, as the catalogue lists it.
    static QString zoneName();

    StressWorld(const QString &assetDir, const Size &size);

    // False with error() naming the file that could not be written.
    bool write();
    QString error() const { return m_error; }
    // Regions in the zone.
    int regionCount() const { return m_size.cellsX * m_size.cellsY; }

private:
    bool writeZone();
    bool writeCharacters();
    bool fail(const QString &file);

    QString m_dir;
    Size m_size;
    QString m_error;
};

#endif
