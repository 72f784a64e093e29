// Writes seed texture files for fuzz_texture with the asset kit, each behind an options byte:
// paletted and 24-bit bitmaps, sizes that are not powers of two, DXT1 and DXT5 files.
#include "tools/assetkit/TexturePainter.h"
#include "tools/assetkit/TextureWriter.h"

#include "fuzz/support/SeedDirectory.h"

#include <QImage>

namespace {} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        const QImage rock = TexturePainter::rock(16, 3);
        QByteArray indices;
        for (int i = 0; i < 12 * 5; i++)
            indices.append(char(i % 5));
        const QVector<QRgb> table = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                     qRgb(0, 0, 255), qRgb(255, 255, 255)};
        const struct
        {
            const char *name;
            char options;
            QByteArray data;
        } seeds[] = {
            {"indexed.bmp", 0, TextureWriter::indexedBmp(12, 5, table, indices)},
            {"indexed-transparent.bmp", 2, TextureWriter::indexedBmp(12, 5, table, indices)},
            {"indexed-alpha-animated.bmp", 3 | 4, TextureWriter::indexedBmp(12, 5, table, indices)},
            {"rgb.bmp", 1, TextureWriter::rgbBmp(rock)},
            {"solid-wide.bmp", 0, TextureWriter::solidBmp(64, 2, qRgb(10, 20, 30))},
            {"dxt1.dds", 0, TextureWriter::dds(rock, TextureWriter::DXT1)},
            {"dxt5.dds", 4, TextureWriter::dds(TexturePainter::flame(8), TextureWriter::DXT5)},
        };
        for (const auto &seed : seeds) {
            if (seed.data.isEmpty() ||
                !out.save(seed.name, QByteArray(1, seed.options) + seed.data))
                return false;
        }
        return true;
    });
}
