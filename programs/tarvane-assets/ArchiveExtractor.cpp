/*
 * Walks the archive's name list, resolves each name to a path below the target folder and writes
 * the unpacked bytes there. A problem with one name is recorded and the loop goes on, so success
 * means that the problem list is still empty at the end.
 */
#include "programs/tarvane-assets/ArchiveExtractor.h"

#include "core/pfs/PFSArchive.h"
#include "core/pfs/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        // Checked before the file is opened, so that a name without data leaves no empty file
        // behind.
        if (!m_archive->findEntry(name, nullptr)) {
            m_problems.append(QStringLiteral("'%1' is listed but has no contents").arg(name));
            continue;
        }
        const QByteArray data = m_archive->unpackFile(name);
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
            file.write(data) != data.size()) {
            m_problems.append(QStringLiteral("cannot write '%1'").arg(path));
            continue;
        }
        m_written++;
    }
    return m_problems.isEmpty();
}
