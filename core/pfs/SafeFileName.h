#ifndef TARVANE_CORE_PFS_SAFEFILENAME_H
#define TARVANE_CORE_PFS_SAFEFILENAME_H

#include <QString>

// Turns a file name taken from an archive into a path below a folder the user chose. Names
// come from the file and are hostile: one that is absolute, climbs out with "..", starts with
// a drive letter, holds control characters or names a device ("CON", "NUL", "COM1"...) is
// refused. Both '/' and '\' separate folders.
class SafeFileName
{
public:
    // Empty when the name is safe; otherwise why it is refused, as a short phrase.
    static QString problem(const QString &name);
    // The name as a normalised path relative to the folder ('/' between parts, no "."
    // parts), or an empty text (and the reason in *why) when refused.
    static QString relativePath(const QString &name, QString *why = nullptr);
    // The path of the name below dir, or an empty text (and the reason in *why) when refused.
    static QString resolve(const QString &dir, const QString &name, QString *why = nullptr);
};

#endif
