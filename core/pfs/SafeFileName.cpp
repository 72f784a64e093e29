/*
 * Checks a file name and turns it into a path below a folder. resolve calls relativePath, which
 * calls problem first; only an empty reason lets the name go on to be split and rejoined.
 */
#include "core/pfs/SafeFileName.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList components(const QString &name)
{
    // Skipping empty parts turns "a//b\c/" into a, b and c.
    return name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
}

// Device names stay devices whatever extension follows them.
bool isDeviceName(const QString &component)
{
    static const QRegularExpression devices(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9]|CONIN\\$|CONOUT\\$)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the text before the first dot counts, trimmed of spaces, so "nul.tar.gz" and "NUL .txt"
    // both match NUL.
    const QString stem = component.section(QLatin1Char('.'), 0, 0).trimmed();
    return devices.match(stem).hasMatch();
}

} // namespace

QString SafeFileName::problem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("the name is empty");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("the name holds a control character");
    }
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("the name is an absolute path");
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("the name holds a drive or stream (':')");
    const QStringList parts = components(name);
    if (parts.isEmpty())
        return QStringLiteral("the name has no file part");
    for (const QString &part : parts) {
        // This refuses ".." anywhere, even in "a/../b", which would end up inside the folder.
        if (part == QLatin1String(".."))
            return QStringLiteral("the name climbs out of the folder ('..')");
        if (isDeviceName(part))
            return QStringLiteral("the name is a device name ('%1')").arg(part);
    }
    // A "." further up is merely dropped by relativePath, but as the last part it names a folder:
    // "a/." would otherwise become "a".
    if (parts.last() == QLatin1String("."))
        return QStringLiteral("the name has no file part");
    return QString();
}

QString SafeFileName::relativePath(const QString &name, QString *why)
{
    const QString reason = problem(name);
    // Written on success too, when it becomes empty.
    if (why)
        *why = reason;
    if (!reason.isEmpty())
        return QString();
    QStringList parts = components(name);
    parts.removeAll(QStringLiteral("."));
    return parts.join(QLatin1Char('/'));
}

QString SafeFileName::resolve(const QString &dir, const QString &name, QString *why)
{
    const QString relative = relativePath(name, why);
    return relative.isEmpty() ? QString() : QDir(dir).filePath(relative);
}
