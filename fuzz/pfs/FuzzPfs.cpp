#include "core/pfs/PFSArchive.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

// Opens each input as an archive and unpacks every listed name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path =
        QDir::temp().filePath(QString("fuzz_pfs_%1.s3d").arg(static_cast<qint64>(getpid())));
    static const QByteArray nativePath = QFile::encodeName(path);
    FILE *file = std::fopen(nativePath.constData(), "wb");
    if (!file) {
        return 0;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) {
        return 0;
    }
    PFSArchive archive(path);
    for (const QString &name : archive.files()) {
        archive.unpackFile(name);
    }
    return 0;
}
