#ifndef TARVANE_CORE_STREAM_STREAMREADER_H
#define TARVANE_CORE_STREAM_STREAMREADER_H

#include "core/stream/BufferStream.h"

#include <QtGlobal>

class QIODevice;
class QString;

// Reads little-endian records from a device under the control of format
// strings, one character per field, packed without padding:
//   "B"/"b" 1 byte, "H"/"h" 16 bits, "I"/"i" 32 bits, "f" 32-bit float.
// Case does not change the bytes read; signedness comes from the destination.
// Subclasses add format characters by overriding unpackField and fieldSize.
// Every failure is a false result; bytes read before it stay consumed.
//
// A reader over memory reads through a bounds-checked cursor instead of a
// device, for loaders that hold the whole file: it behaves as a reader over
// a read-only buffer of the same bytes would, without a device call per field.
class StreamReader
{
public:
    explicit StreamReader(QIODevice *device);
    // Reads the size bytes at data, which must outlive the reader.
    StreamReader(const char *data, unsigned int size) : m_device(nullptr), m_memory(nullptr, 0)
    {
        setData(data, size);
    }

    // Makes this a reader over the size bytes at data, from their start.
    void setData(const char *data, unsigned int size)
    {
        // The cursor is only ever read through, so the data may be const.
        m_device = nullptr;
        m_memory = BufferStream(reinterpret_cast<unsigned char *>(const_cast<char *>(data)),
                                data ? size : 0);
    }

    // Null for a reader over memory.
    QIODevice *stream() const { return m_device; }

    // Bytes that can still be read: what is left of the memory, or what the
    // device reports as available (0 when it does not know).
    quint64 left() const;
    // Moves forward by count bytes; fails, without moving, past the end.
    bool skip(quint64 count);

    // One destination pointer per format character, in order.
    bool unpackFields(const char *format, ...);
    // The fields go one after another into the record.
    bool unpackStruct(const char *format, void *record);
    // count records of structSize(format) bytes each, starting at first.
    bool unpackArray(const char *format, unsigned int count, void *first);
    unsigned int structSize(const char *format) const;

    virtual bool unpackField(char type, void *destination);

    // Reads length bytes; the text is the part before the first NUL, if any.
    bool readString(unsigned int length, QString *text);

protected:
    virtual unsigned int fieldSize(char type) const;
    // True for a format character read by StreamReader itself as a little-endian number of
    // fieldSize bytes; a subclass that reads one of them otherwise says false for it.
    virtual bool plainField(char type) const;

public:
    // Declared after the field operations so that they keep the first two
    // virtual slots, which subclasses rely on.
    virtual ~StreamReader();

protected:
    bool readRaw(char *data, unsigned int length);
    bool readUint8(quint8 *value);
    bool readInt8(qint8 *value);
    bool readUint16(quint16 *value);
    bool readInt16(qint16 *value);
    bool readUint32(quint32 *value);
    bool readInt32(qint32 *value);
    bool readFloat32(float *value);

private:
    bool isPlain(const char *format) const;

    QIODevice *m_device;
    BufferStream m_memory;
};

#endif
