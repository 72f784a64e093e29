#ifndef TARVANE_EXPORT_EXPORTFILE_H
#define TARVANE_EXPORT_EXPORTFILE_H

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A file written to a temporary file beside its name and moved over it only once every byte
// was written and flushed, so that a failure (a full disk, a missing folder) leaves the old
// file as it was. Not committed, the temporary file goes away.
class ExportFile
{
public:
    explicit ExportFile(const QString &path);

    // False with error() when the temporary file cannot be made.
    bool open();
    // What the writer writes to; a short write fails commit().
    QIODevice *device() { return &m_file; }
    // Writes all of data or marks the file as failed.
    bool write(const char *data, qint64 size);
    // Marks the file as failed, so that commit() keeps the old one.
    void fail(const QString &why);
    // Flushes, checks and renames; false with error() when anything went wrong on the way.
    bool commit();

    // "cannot write 'PATH': reason".
    QString error() const { return m_error; }

    // The file in one piece, or error with the reason.
    static bool write(const QString &path, const QByteArray &data, QString &error);

private:
    bool failWith(const QString &why);

    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};

#endif
