#include "core/pfs/PFSArchive.h"
#include "fuzz/support/MemoryFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Opens each input as an archive and unpacks every listed name. The archive lives in memory,
// so that no run leaves a file behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file("fuzz_pfs.s3d");
    if (!file.write(data, size))
        return 0;
    PFSArchive archive(file.path());
    for (const QString &name : archive.files()) {
        archive.unpackFile(name);
    }
    return 0;
}
