#include "render/TextureFile.h"

#include "core/stream/LoadBudget.h"
#include "render/Material.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <limits>

namespace {

const int FILE_HEADER = 14;
const quint32 CORE_HEADER = 12;
const quint32 INFO_HEADER = 40;
const quint32 RLE8 = 1;
const quint32 RLE4 = 2;
const int DDS_HEADER = 128;

quint32 u32(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 u16(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

bool readBitmapHeader(const QByteArray &data, TextureFile::Header *header, QString *problem)
{
    if (data.size() < FILE_HEADER + int(CORE_HEADER)) {
        *problem = QStringLiteral("the bitmap header is cut short");
        return false;
    }
    const quint32 infoSize = u32(data, FILE_HEADER);
    qint64 width = 0;
    qint64 height = 0;
    quint32 compression = 0;
    if (infoSize == CORE_HEADER) {
        width = u16(data, FILE_HEADER + 4);
        height = u16(data, FILE_HEADER + 6);
    } else if (infoSize >= INFO_HEADER && data.size() >= FILE_HEADER + int(INFO_HEADER)) {
        width = qint32(u32(data, FILE_HEADER + 4));
        height = qint32(u32(data, FILE_HEADER + 8));
        compression = u32(data, FILE_HEADER + 16);
    } else {
        *problem = QStringLiteral("the bitmap header is cut short or of an unknown kind");
        return false;
    }
    if (height < 0 && (compression == RLE8 || compression == RLE4)) {
        *problem = QStringLiteral("a top-down bitmap cannot be run-length coded");
        return false;
    }
    header->format = TextureFile::Bitmap;
    header->width = int(width);
    header->height =
        int(qMin<qint64>(height < 0 ? -height : height, std::numeric_limits<int>::max()));
    return true;
}

bool readDDSHeader(const QByteArray &data, TextureFile::Header *header, QString *problem)
{
    if (data.size() < DDS_HEADER) {
        *problem = QStringLiteral("the DDS header is cut short");
        return false;
    }
    header->format = TextureFile::DDS;
    header->height = int(qMin<quint32>(u32(data, 12), std::numeric_limits<int>::max()));
    header->width = int(qMin<quint32>(u32(data, 16), std::numeric_limits<int>::max()));
    return true;
}

} // namespace

bool TextureFile::readHeader(const QByteArray &data, Header *header, QString *problem)
{
    Header read;
    bool ok = false;
    if (data.startsWith("BM")) {
        ok = readBitmapHeader(data, &read, problem);
    } else if (data.startsWith("DDS ")) {
        ok = readDDSHeader(data, &read, problem);
    } else {
        *problem = data.isEmpty() ? QStringLiteral("the file is empty")
                                  : QStringLiteral("neither a BMP nor a DDS file");
        return false;
    }
    if (!ok)
        return false;
    if (read.width <= 0 || read.height <= 0) {
        *problem =
            QStringLiteral("its header gives a size of %1 x %2").arg(read.width).arg(read.height);
        return false;
    }
    if (read.width > MAX_SIDE || read.height > MAX_SIDE) {
        *problem = QStringLiteral("its header gives a size of %1 x %2, larger than %3 x %3")
                       .arg(read.width)
                       .arg(read.height)
                       .arg(MAX_SIDE);
        return false;
    }
    *header = read;
    return true;
}

bool TextureFile::decode(const QByteArray &data, const QString &file, const QString &name,
                         QImage *image, bool *fromDDS, QString *problem)
{
    Header header;
    if (!readHeader(data, &header, problem))
        return false;
    const quint64 pixels = quint64(header.width) * quint64(header.height) * 4;
    if (!LoadBudget::instance().claim(LoadBudget::TexturePixels, pixels, quint64(data.size()), file,
                                      QStringLiteral("texture '%1'").arg(name))) {
        *problem = QStringLiteral("the load budget refuses its %1 bytes of pixels").arg(pixels);
        return false;
    }
    QImage decoded;
    if (header.format == DDS) {
        if (!Material::loadTextureDDS(data.constData(), unsigned(data.size()), decoded)) {
            *problem = QStringLiteral("not a DXT1, DXT3 or DXT5 texture the decoder reads");
            return false;
        }
    } else {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        if (!reader.read(&decoded)) {
            *problem = QStringLiteral("the bitmap does not decode: ") + reader.errorString();
            return false;
        }
    }
    if (decoded.width() != header.width || decoded.height() != header.height) {
        *problem = QStringLiteral("decoded to %1 x %2 instead of the %3 x %4 of its header")
                       .arg(decoded.width())
                       .arg(decoded.height())
                       .arg(header.width)
                       .arg(header.height);
        return false;
    }
    *image = decoded;
    *fromDDS = header.format == DDS;
    return true;
}
