/*
 * Carries one lasting failure through opening, writing and committing. failWith() records it in
 * m_failed, after which write() and commit() return false without touching the file. Callers open
 * first, write next and commit last.
 */
#include "export/ExportFile.h"

ExportFile::ExportFile(const QString &path) : m_file(path) {}

bool ExportFile::failWith(const QString &why)
{
    // The first reason wins: a writer that gives up after a full disk still reports the disk.
    if (m_error.isEmpty())
        m_error = QStringLiteral("cannot write '%1': %2").arg(m_file.fileName(), why);
    m_failed = true;
    return false;
}

bool ExportFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return failWith(m_file.errorString());
    return true;
}

bool ExportFile::write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (m_file.write(data, size) != size)
        return failWith(m_file.errorString());
    return true;
}

void ExportFile::fail(const QString &why)
{
    failWith(why);
    // From here QSaveFile itself would also discard the data on a commit.
    m_file.cancelWriting();
}

bool ExportFile::commit()
{
    if (m_failed)
        return false;
    if (!m_file.flush())
        return failWith(m_file.errorString());
    // QSaveFile syncs and renames, and keeps the old file when any write failed.
    if (!m_file.commit())
        return failWith(m_file.errorString());
    return true;
}

bool ExportFile::write(const QString &path, const QByteArray &data, QString &error)
{
    ExportFile file(path);
    const bool ok = file.open() && file.write(data.constData(), data.size()) && file.commit();
    if (!ok)
        error = file.error();
    return ok;
}
