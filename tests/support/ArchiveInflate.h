#ifndef TARVANE_TESTS_SUPPORT_ARCHIVEINFLATE_H
#define TARVANE_TESTS_SUPPORT_ARCHIVEINFLATE_H

#include "core/pfs/PFSArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

// Every file of a zone's archives (the zone's, its objects' and its characters'), inflated
// once: the floor any load of the zone has to pay. Returns the bytes, so that nothing is
// optimised away.
inline qint64 inflateZoneArchives(const QString &assetDir, const QString &zone)
{
    qint64 bytes = 0;
    for (const QString &suffix : {QString(), QStringLiteral("_obj"), QStringLiteral("_chr")}) {
        const QString path = QDir(assetDir).filePath(zone + suffix + QLatin1String(".s3d"));
        if (!QFileInfo(path).isFile())
            continue;
        PFSArchive archive(path);
        for (const QString &name : archive.files())
            bytes += archive.unpackFile(name).size();
    }
    return bytes;
}

#endif
