/*
 * Builds the small strip zone that the zone and sky tests load, and writes it to disk whole, or
 * changed by the caller. stripZone describes the zone in memory, and both writing functions start
 * from it, so a damaged archive differs from the good one only in what the damage function
 * changed.
 */
#include "TestZone.h"

#include "tools/assetkit/SoundTriggerWriter.h"
#include "tools/assetkit/TextureWriter.h"

ZoneArchiveWriter stripZone(const QString &name)
{
    ZoneArchiveWriter zone(name);
    ZoneArchiveWriter::Material grass;
    grass.name = "GRASS";
    grass.textures.append(TextureWriter::solidBmp(4, 4, qRgb(0, 200, 0)));
    zone.addMaterial(grass);
    ZoneArchiveWriter::Material water;
    water.name = "WATER";
    water.textures = {TextureWriter::solidBmp(4, 4, qRgb(0, 0, 100)),
                      TextureWriter::solidBmp(4, 4, qRgb(0, 0, 200))};
    // Half a second per texture.
    water.duration = 100;
    zone.addMaterial(water);

    // Region numbers in these lists start at 1, while r starts at 0: the first list belongs to
    // region 1.
    const QVector<QVector<quint16>> visible = {{1, 2}, {1, 2, 3}, {}};
    for (int r = 0; r < 3; r++) {
        ZoneArchiveWriter::Region region =
            ZoneArchiveWriter::floorRegion(r * 10.0f, 0.0f, (r + 1) * 10.0f, 10.0f, 0.0f);
        region.visibleRegions = visible[r];
        zone.addRegion(region);
    }
    // The tree must cut x at the same places as the floors above, or a point would be found in a
    // region other than the one whose floor it is on.
    zone.setRegionTree(ZoneArchiveWriter::stripTree(3, 0.0f, 10.0f));

    for (int i = 0; i < 3; i++) {
        ZoneArchiveWriter::Light light;
        // Each light stands over the middle of its region: for i = 1 at x = 15, with radius 3 and
        // a red part of 0.5.
        light.position = vec3(5.0f + 10.0f * i, 5.0f, 4.0f);
        light.radius = 2.0f + i;
        light.color = vec3(0.25f * (i + 1), 0.5f, 1.0f);
        zone.addLight(light);
    }
    return zone;
}

bool writeStripZone(const QString &assetDir, const QString &name)
{
    SoundTriggerWriter sounds;
    sounds.addTrigger(SoundTriggerWriter::entry(1, vec3(5, 5, 0), 4, 10, 11));
    sounds.addTrigger(SoundTriggerWriter::entry(2, vec3(25, 5, 0), 2, 20, 21));
    // The sound file is written only if the archive was.
    return stripZone(name).writeFile(assetDir) && sounds.writeFile(assetDir, name);
}

bool writeDamagedStripZone(const QString &assetDir, const QString &name,
                           const std::function<void(ZoneArchiveWriter &)> &damage)
{
    // Writing nothing is the wanted outcome here, so it counts as success.
    if (!damage)
        return true;
    ZoneArchiveWriter writer = stripZone(name);
    damage(writer);
    return writer.writeFile(assetDir);
}
