#ifndef TARVANE_EXPORT_TEXTUREEXPORTER_H
#define TARVANE_EXPORT_TEXTUREEXPORTER_H

#include "export/ExportProgress.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Writes every BMP and DDS image of an archive as a PNG file into a directory, decoded as the
// renderer decodes it, alpha kept. A name that would lead out of the directory is refused and
// the other images still go out.
class TextureExporter
{
public:
    // Writes what it can; false when any image was refused, could not be decoded or written,
    // each problem one line in problems().
    bool exportTextures(const QString &archivePath, const QString &dir,
                        const ExportProgress &progress = ExportProgress());

    const QStringList &problems() const { return m_problems; }
    // The files written, relative to the directory.
    const QStringList &written() const { return m_written; }

    // The image of a BMP or DDS file's contents, upright, with red, green, blue and alpha where
    // QImage keeps them; a null image when neither decoder takes it.
    static QImage decode(const QByteArray &data);

    // The relative path inside the output directory that an archive name maps to, with a
    // ".png" ending, or an empty string with the reason why SafeFileName refuses the name.
    static QString safeFileName(const QString &name, QString *reason);

private:
    // Writes the image of a file's contents as a PNG file; false with a line in problems().
    bool writeImage(const QString &file, const QString &name, const QByteArray &data);

    QStringList m_problems;
    QStringList m_written;
};

#endif
