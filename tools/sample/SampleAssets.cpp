/*
 * Builds a tiny archive in memory and writes it to disk in one go. Two builders produce the
 * fragment file and the bitmap, a third packs them with a text file, and the last one saves the
 * result. The texture name is shared by the bitmap fragment and the archive entry, so the
 * reference and the stored file agree.
 */
#include "tools/sample/SampleAssets.h"

#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace {

const char TEXTURE_NAME[] = "sample.bmp";

const char README[] = "A sample archive made by tarvane-sample-assets.\n"
                      "sample.wld holds a material that uses sample.bmp, and an actor.\n";

} // namespace

QByteArray SampleAssets::sampleWld()
{
    WldWriter wld;

    WldBody bitmap(&wld);
    // sizeof counts the terminating zero, so "sample.bmp" gives 11 and the encoded name includes
    // its terminator.
    const int nameLength = int(sizeof(TEXTURE_NAME));
    bitmap.u32(0).u16(quint16(nameLength)).encodedString(QLatin1String(TEXTURE_NAME), nameLength);
    const unsigned int bitmapId = wld.addFragment(0x03, QStringLiteral("SAMPLE_BMP"), bitmap);

    WldBody spriteDef(&wld);
    // Each link of the chain uses the number addFragment() returned for the one before, so the
    // fragments must be added in this order.
    spriteDef.u32(0).u32(1).ref(bitmapId);
    const unsigned int spriteDefId =
        wld.addFragment(0x04, QStringLiteral("SAMPLE_SPRITE"), spriteDef);

    WldBody sprite(&wld);
    sprite.ref(spriteDefId).u32(0);
    const unsigned int spriteId = wld.addFragment(0x05, QString(), sprite);

    WldBody material(&wld);
    material.u32(0).u32(1).u32(0).f32(0.0f).f32(0.75f).ref(spriteId).f32(0.0f);
    const unsigned int materialId = wld.addFragment(0x30, QStringLiteral("SAMPLE_MDF"), material);

    WldBody palette(&wld);
    palette.u32(0).u32(1).ref(materialId);
    wld.addFragment(0x31, QStringLiteral("SAMPLE_PALETTE"), palette);

    // flags, ref1, no actions, no models, ref2.
    WldBody actorDef(&wld);
    actorDef.u32(0).noRef().u32(0).u32(0).noRef();
    wld.addFragment(0x14, QStringLiteral("SAMPLE_ACTORDEF"), actorDef);

    // Placed by the name of its definition, at (10, 20, 5), unrotated, unscaled.
    WldBody actor(&wld);
    // Refers to the definition by its name, not by a fragment number, so this text must match the
    // name given to fragment 0x14 above.
    actor.nameRef(QStringLiteral("SAMPLE_ACTORDEF")).u32(0).noRef();
    actor.f32(10.0f).f32(20.0f).f32(5.0f);
    actor.f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f);
    actor.f32(1.0f).f32(1.0f).noRef();
    wld.addFragment(0x15, QString(), actor);

    WldBody note(&wld);
    note.u32(0x12345678).encodedString(QStringLiteral("kept as it is"));
    wld.addFragment(0x16, QStringLiteral("SAMPLE_NOTE"), note);

    return wld.toByteArray();
}

QByteArray SampleAssets::sampleBitmap()
{
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Neighbouring pixels differ in the parity of x + y, which gives a checkerboard of
            // single pixels.
            image.setPixel(x, y, ((x + y) % 2) ? qRgb(200, 170, 90) : qRgb(60, 90, 150));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray SampleAssets::sampleArchive()
{
    PfsWriter archive;
    archive.addFile(QStringLiteral("sample.wld"), sampleWld());
    archive.addFile(QLatin1String(TEXTURE_NAME), sampleBitmap());
    archive.addFile(QStringLiteral("readme.txt"), QByteArray(README));
    return archive.toByteArray();
}

bool SampleAssets::writeSampleArchive(const QString &directory)
{
    if (!QDir().mkpath(directory)) {
        return false;
    }
    QFile file(QDir(directory).filePath(QStringLiteral("sample.s3d")));
    const QByteArray data = sampleArchive();
    // The chain stops at the first failure. A short write counts as one, and flush() brings out
    // errors that buffering would otherwise hold back until the file closes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(data) == data.size() && file.flush();
}
