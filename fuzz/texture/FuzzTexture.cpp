// Decodes each input as the texture file of a material, as a zone's palette loads it (the
// header checked, then a BMP or a DDS decoded), and packs the result into the layers and
// levels of a texture array as the upload does before it reaches the GPU.
// Input: one byte of options, then the file. Options: bits 0-1 the render mode (plain, half
// transparent, first colour transparent, colour as alpha), bit 2 the file as both frames of an
// animated material. A second, 8 × 8 material shares the array.

#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "fuzz/support/FuzzLoad.h"
#include "fuzz/support/MemoryFile.h"
#include "game/material/WLDMaterialPalette.h"
#include "render/MaterialArray.h"
#include "render/TextureUpload.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/WldMaterialWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdint>
#include <cstdio>

namespace {

const char WLD_NAME[] = "textures.wld";
const quint32 RENDER_MODES[] = {0x80000001u, 0x80000005u, 0x80000013u, 0x80000017u};

QCoreApplication *application;
WLDData *wld;
QByteArray wldBytes;
QByteArray fixedBitmap;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Palette i: render mode i & 3, one frame or (i & 4) two; the fixed material second.
QByteArray buildWld()
{
    WldWriter writer;
    for (int i = 0; i < 8; i++) {
        WldMaterialWriter::Material fuzzed;
        fuzzed.name = QStringLiteral("FUZZ%1_MDF").arg(i);
        fuzzed.renderMode = RENDER_MODES[i & 3];
        fuzzed.bitmaps = (i & 4) ? QStringList{"input.bmp", "frame.bmp"} : QStringList{"input.bmp"};
        fuzzed.duration = (i & 4) ? 100 : 0;
        WldMaterialWriter::Material fixed;
        fixed.name = QStringLiteral("FIXED%1_MDF").arg(i);
        fixed.bitmaps = QStringList{"fixed.bmp"};
        WldMaterialWriter::addPalette(writer, QStringLiteral("PAL%1").arg(i), {fuzzed, fixed});
    }
    return writer.toByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    qInstallMessageHandler(quietMessages);
    wldBytes = buildWld();
    QBuffer buffer(&wldBytes);
    buffer.open(QIODevice::ReadOnly);
    wld = WLDData::fromStream(&buffer);
    fixedBitmap = TextureWriter::solidBmp(8, 8, qRgb(200, 100, 50));
    if (!wld || wld->table()->byClass<MaterialPaletteFragment>().count() != 8) {
        std::fprintf(stderr, "fuzz_texture: the palette file does not load\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file("fuzz_texture.s3d");
    FuzzLoad::begin();
    if (size < 1)
        return 0;
    const QByteArray image(reinterpret_cast<const char *>(data + 1), int(size - 1));
    PfsWriter pfs;
    pfs.addFile(WLD_NAME, wldBytes);
    pfs.addFile("input.bmp", image);
    pfs.addFile("frame.bmp", image);
    pfs.addFile("fixed.bmp", fixedBitmap);
    const QByteArray archiveBytes = pfs.toByteArray();
    if (!file.write(archiveBytes.constData(), size_t(archiveBytes.size())))
        return 0;
    PFSArchive archive(file.path());
    if (!archive.isOpen())
        return 0;

    WLDMaterialPalette palette(&archive);
    palette.setDef(wld->table()->byClass<MaterialPaletteFragment>().at(data[0] & 7));
    palette.createSlots(true);
    MaterialArray *array = palette.createArray();
    TextureUpload upload(false);
    upload.prepare(array->materials());
    upload.run();
    upload.release(nullptr);
    return 0;
}
