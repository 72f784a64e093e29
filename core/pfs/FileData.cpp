/*
 * Loads a file from disk, or else from the Qt resources, into a heap array that goes back through
 * freeFileData.
 */
#include "core/pfs/FileData.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

char *loadFileData(const std::string &path)
{
    QString chosen = QString::fromStdString(path);
    if (!QFile::exists(chosen)) {
        chosen = QString(":/%1").arg(chosen);
    }
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Could not open file '%s' for reading.\n",
                     chosen.toLatin1().constData());
        return nullptr;
    }
    const QByteArray contents = file.readAll();
    // The extra byte is for the terminator: 10 bytes of content take 11, and an empty file gives a
    // one-byte array.
    char *data = new char[static_cast<size_t>(contents.size()) + 1];
    std::memcpy(data, contents.constData(), static_cast<size_t>(contents.size()));
    data[contents.size()] = '\0';
    return data;
}

void freeFileData(char *data)
{
    delete[] data;
}
