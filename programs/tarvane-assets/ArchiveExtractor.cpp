#include "programs/tarvane-assets/ArchiveExtractor.h"

#include "core/pfs/PFSArchive.h"
#include "core/pfs/SafeFileName.h"

#include "export/ExportFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The first existing symbolic link among the folders below dir that lead to path, or path
// itself: a file written there would land wherever the link points.
QString symbolicLinkOnTheWay(const QString &dir, const QString &path)
{
    const QString base = QDir(dir).absolutePath();
    const QString relative = QDir(base).relativeFilePath(path);
    QString at = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        if (QFileInfo(at).isSymLink())
            return at;
    }
    return QString();
}

} // namespace

bool ArchiveExtractor::extractAll(const QString &dir)
{
    m_problems.clear();
    m_written = 0;
    if (!QDir().mkpath(dir)) {
        m_problems.append(QStringLiteral("cannot create the folder '%1'").arg(dir));
        return false;
    }
    for (const QString &name : m_archive->files()) {
        QString why;
        const QString path = SafeFileName::resolve(dir, name, &why);
        if (path.isEmpty()) {
            m_problems.append(QStringLiteral("refused '%1': %2").arg(name, why));
            continue;
        }
        if (!m_archive->findEntry(name, nullptr)) {
            m_problems.append(QStringLiteral("'%1' is listed but has no contents").arg(name));
            continue;
        }
        const QString link = symbolicLinkOnTheWay(dir, path);
        if (!link.isEmpty()) {
            m_problems.append(QStringLiteral("refused '%1': the symbolic link '%2' is in the way")
                                  .arg(name, link));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            m_problems.append(QStringLiteral("cannot create the folder '%1'")
                                  .arg(QFileInfo(path).absolutePath()));
            continue;
        }
        QString error;
        if (!ExportFile::write(path, m_archive->unpackFile(name), error)) {
            m_problems.append(error);
            continue;
        }
        m_written++;
    }
    return m_problems.isEmpty();
}
