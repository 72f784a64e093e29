// Loads each input as the WLD file of a character pack and of an object pack (inside an
// archive written for it), and as a builtin STL mesh.
#include "fuzz/support/FuzzLoad.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "render/MeshBuffer.h"
#include "tests/support/TestPackHost.h"
#include "tools/assetkit/PfsWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_game_packs";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir(QDir::tempPath() + "/fuzz_game_packs-XXXXXX");
    FuzzLoad::begin();

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    PfsWriter pfs;
    pfs.addFile("fuzz.wld", bytes);
    const QString path = dir.filePath("fuzz.s3d");
    if (!pfs.writeFile(path))
        return 0;

    TestPackHost host;
    if (CharacterPack *pack = host.packs()->loadCharacters(path))
        pack->resolveAnimations();
    ObjectPack objects("fuzz.wld", &host);
    objects.load(path, "fuzz.wld");
    objects.update(GameUpdate{1.5, 0.1});

    MeshBuffer buffer;
    GamePacks::importSTLMesh(bytes, &buffer);
    host.packs()->clear();
    return 0;
}
