#ifndef TARVANE_TESTS_CORE_MESSAGE_MESSAGETESTUTIL_H
#define TARVANE_TESTS_CORE_MESSAGE_MESSAGETESTUTIL_H

#include "core/message/Message.h"
#include "core/stream/BufferStream.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <vector>

typedef std::vector<unsigned char> ByteVector;

// A zero-filled byte layout with values placed at their offsets, little-endian.
class Bytes
{
public:
    explicit Bytes(size_t size) : data(size, 0) {}

    Bytes &u8(size_t offset, unsigned char value)
    {
        data.at(offset) = value;
        return *this;
    }
    Bytes &u16(size_t offset, unsigned short value)
    {
        return u8(offset, value & 0xFF).u8(offset + 1, value >> 8);
    }
    Bytes &u32(size_t offset, unsigned int value)
    {
        return u16(offset, value & 0xFFFF).u16(offset + 2, value >> 16);
    }
    Bytes &f32(size_t offset, float value)
    {
        unsigned int bits;
        std::memcpy(&bits, &value, 4);
        return u32(offset, bits);
    }
    // The characters without their NUL.
    Bytes &text(size_t offset, const char *value)
    {
        for (size_t i = 0; value[i]; ++i)
            u8(offset + i, static_cast<unsigned char>(value[i]));
        return *this;
    }
    Bytes &fill(size_t offset, size_t count, unsigned char value)
    {
        for (size_t i = 0; i < count; ++i)
            u8(offset + i, value);
        return *this;
    }

    ByteVector data;
};

// Decodes a body held in a buffer of exactly its size, so that the address
// sanitizer sees any read past the end.
inline bool decodeBody(Message &message, const ByteVector &body)
{
    ByteVector copy(body);
    BufferStream stream(copy.data(), static_cast<unsigned int>(copy.size()));
    return message.decode(stream);
}

// Encodes into a zero-filled body of packetSize() - 2 bytes; empty on failure.
inline ByteVector encodeBody(Message &message)
{
    ByteVector body(message.packetSize() - 2, 0);
    BufferStream stream(body.data(), static_cast<unsigned int>(body.size()));
    if (!message.encode(stream))
        return ByteVector();
    return body;
}

// Collects the Qt debug output while it lives.
class DebugCapture
{
public:
    DebugCapture() : m_previous(qInstallMessageHandler(&DebugCapture::handle)) { lines().clear(); }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }

    QStringList messages() const { return lines(); }

private:
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        lines().append(text);
    }

    QtMessageHandler m_previous;
};

#endif
