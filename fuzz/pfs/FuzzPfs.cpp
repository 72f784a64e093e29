#include "core/pfs/PFSArchive.h"
#include "fuzz/support/FuzzLoad.h"
#include "fuzz/support/MemoryFile.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const quint64 MAX_INFLATE_RATIO = 1032;

} // namespace

// Opens each input as an archive and unpacks every listed name. The archive lives in memory,
// so that no run leaves a file behind. Entries may share stored bytes, but deflate expands
// at most about 1032:1, so an archive that unpacks to more than that of its own size in
// all is refused as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file("fuzz_pfs.s3d");
    FuzzLoad::begin();
    if (!file.write(data, size))
        return 0;
    PFSArchive archive(file.path());
    // A name listed twice unpacks the same entry twice, and counts once.
    QSet<QString> counted;
    quint64 unpacked = 0;
    for (const QString &name : archive.files()) {
        const quint64 bytes = quint64(archive.unpackFile(name).size());
        if (!counted.contains(name)) {
            counted.insert(name);
            unpacked += bytes;
        }
    }
    const quint64 slack = 1024 * quint64(counted.size() + 1);
    if (unpacked > quint64(size) * MAX_INFLATE_RATIO + slack)
        __builtin_trap();
    return 0;
}
