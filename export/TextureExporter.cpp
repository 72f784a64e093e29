/*
 * Takes the image entries of one archive one by one through name mapping, decoding, PNG encoding
 * in memory and writing to disk. A problem with a single image becomes a line in a list and the
 * loop goes on, while a missing archive, an unusable output directory or a cancel ends the run.
 * Both result lists are cleared at the start of a run, so they describe the latest one only.
 */
#include "export/TextureExporter.h"

#include "core/pfs/PFSArchive.h"
#include "core/pfs/SafeFileName.h"
#include "export/ExportFile.h"
#include "render/TextureFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

bool isTextureName(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".bmp")) || lower.endsWith(QLatin1String(".dds"));
}

} // namespace

QImage TextureExporter::decode(const QByteArray &data)
{
    QImage image;
    bool fromDDS = false;
    QString problem;
    if (!TextureFile::decode(data, QString(), QString(), &image, &fromDDS, &problem))
        return QImage();
    // One pixel layout for both formats, with alpha not premultiplied into the colours.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString TextureExporter::safeFileName(const QString &name, QString *reason)
{
    const QString path = SafeFileName::relativePath(name, reason);
    if (path.isEmpty())
        return QString();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A leading dot is part of the stem: "x/a.bmp" gives "x/a.png", but "x/.bmp" has nothing
    // before its dot and gives "x/.bmp.png".
    const QString stem = dot > slash + 1 ? path.left(dot) : path;
    return stem + QLatin1String(".png");
}

bool TextureExporter::writeImage(const QString &file, const QString &name, const QByteArray &data)
{
    const QImage image = decode(data);
    if (image.isNull()) {
        m_problems << QStringLiteral("cannot decode '%1'").arg(name);
        return false;
    }
    // The PNG is complete in memory before the file is touched, so a failed encoding leaves no
    // partial file.
    QByteArray png;
    QBuffer encoded(&png);
    QString error;
    // The name may hold subdirectories, which must exist before the write; mkpath also succeeds
    // when they already do.
    if (!QFileInfo(file).dir().mkpath(QStringLiteral("."))) {
        m_problems
            << QStringLiteral("cannot make the directory '%1'").arg(QFileInfo(file).absolutePath());
        return false;
    }
    if (!encoded.open(QIODevice::WriteOnly) || !image.save(&encoded, "PNG")) {
        m_problems << QStringLiteral("cannot encode '%1' as PNG").arg(name);
        return false;
    }
    if (!ExportFile::write(file, png, error)) {
        m_problems << error;
        return false;
    }
    return true;
}

bool TextureExporter::exportTextures(const QString &archivePath, const QString &dir,
                                     const ExportProgress &progress)
{
    m_problems.clear();
    m_written.clear();
    if (!QFileInfo(archivePath).isFile()) {
        m_problems << QStringLiteral("no such file '%1'").arg(archivePath);
        return false;
    }
    std::unique_ptr<PFSArchive> archive(new PFSArchive(archivePath));
    if (!archive->isOpen()) {
        m_problems << QStringLiteral("cannot open the archive '%1'").arg(archivePath);
        return false;
    }
    QDir out(dir);
    if (!out.mkpath(QStringLiteral("."))) {
        m_problems << QStringLiteral("cannot make the directory '%1'").arg(dir);
        return false;
    }
    QStringList names;
    for (const QString &name : archive->files()) {
        if (isTextureName(name))
            names << name;
    }
    // Lower-cased targets, so names differing only in case also count as a clash: after "a.bmp"
    // has become "a.png", "A.dds" becomes "A.dds.png".
    QSet<QString> taken;
    for (int i = 0; i < names.size(); i++) {
        const QString &name = names[i];
        QString reason;
        QString target = safeFileName(name, &reason);
        if (target.isEmpty()) {
            m_problems << QStringLiteral("refused the name '%1': %2").arg(name, reason);
        } else {
            // Two images of one stem (a.bmp, a.dds) keep their extensions apart.
            if (taken.contains(target.toLower()))
                target = target.left(target.size() - 4) + QLatin1Char('.') +
                         QFileInfo(name).suffix() + QLatin1String(".png");
            // A name is taken only once its file is written; if "a.bmp" cannot be decoded, "a.dds"
            // still gets "a.png".
            if (writeImage(out.filePath(target), name, archive->unpackFile(name))) {
                taken.insert(target.toLower());
                m_written << target;
            }
        }
        // Refused and failed images count as steps too. A cancel keeps the files already written,
        // and even after the last image it makes the result false.
        if (progress && !progress(i + 1, names.size())) {
            m_problems << QStringLiteral("export cancelled");
            return false;
        }
    }
    return m_problems.isEmpty();
}
