/*
 * Parses received datagrams and builds outgoing ones in one buffer supplied by the caller, with an
 * optional zlib body and a 16-bit checksum at the end. Before read() or readUnwrapped(), m_size
 * must hold the received length; after success, m_offset and m_size delimit the payload. Before
 * write(), the type and sequence number must be set; it leaves the whole datagram at offset 0.
 * setBuffer() and clear() reset all of these, so they come before such settings.
 */
#include "network/transport/Datagram.h"

#include "network/transport/Deflater.h"

#include "core/stream/BufferStream.h"
#include "network/transport/PacketType.h"

#include <QtDebug>

#include <cstring>
#include <memory>
#include <zlib.h>

Datagram::Datagram() : Datagram(nullptr, 0) {}

Datagram::Datagram(unsigned char *buffer, unsigned int bufferSize)
{
    setBuffer(buffer, bufferSize);
}

void Datagram::setBuffer(unsigned char *buffer, unsigned int bufferSize)
{
    m_buffer = buffer;
    m_bufferSize = bufferSize;
    clear();
}

void Datagram::clear()
{
    m_type = 0;
    m_seqNum = 0;
    m_offset = 0;
    m_size = 0;
    m_opcodeLowByte = 0;
    m_opcodeHighByte = 0;
    m_checksumSize = 0;
    m_compressedBody = false;
    m_unwrapped = false;
    m_hasSeqNum = false;
}

bool Datagram::hasSeqNum(uint16_t type)
{
    return type == ePacketApplication || type == ePacketFragment;
}

bool Datagram::hasChecksum(uint16_t type)
{
    return type != ePacketSessionRequest && type != ePacketSessionResponse;
}

// Runs CRC-32 over the key's four little-endian bytes, then the data, and keeps the low 16 bits;
// both ends need the same key to agree.
uint16_t Datagram::calculateChecksum(const unsigned char *data, unsigned int length, uint32_t key)
{
    unsigned char keyBytes[4];
    BufferStream::writeLE32(key, keyBytes, 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, keyBytes, sizeof(keyBytes));
    crc = crc32(crc, data, length);
    return static_cast<uint16_t>(crc & 0xffff);
}

bool Datagram::read(uint32_t key, bool compressed)
{
    // clear() zeroes m_size, so the received length is saved first.
    const unsigned int length = m_size;
    clear();
    if (length < 2 || length > m_bufferSize)
        return false;
    m_type = BufferStream::readBE16(m_buffer, 0);
    // A nonzero first byte marks an opcode with no packet type in front: 0x1234 is above 0x00ff,
    // while 0x0009 is a type.
    m_unwrapped = m_type > 0x00ff;
    m_checksumSize = (m_unwrapped || m_type == 0 || m_type > 2) ? 2 : 0;
    // Keeps the unsigned subtraction for end from wrapping.
    if (length < 2 + m_checksumSize)
        return false;
    const unsigned int end = length - m_checksumSize;
    if (m_checksumSize) {
        const uint16_t stored = BufferStream::readBE16(m_buffer, end);
        const uint16_t computed = calculateChecksum(m_buffer, end, key);
        if (stored != computed) {
            qDebug("packet checksum %x does not match computed checksum %x", stored, computed);
            return false;
        }
    }
    unsigned int pos = 2;
    if (m_unwrapped) {
        m_opcodeLowByte = m_buffer[0];
        m_opcodeHighByte = m_buffer[1];
    }
    if (compressed) {
        unsigned char flag;
        // In an unwrapped packet the flag takes the second byte and pushes the opcode's own second
        // byte behind it, or to the start of the deflated body; 0x12, flag, 0x34 still yields type
        // 0x1234.
        if (m_unwrapped) {
            flag = m_buffer[1];
        } else {
            if (pos >= end) {
                qDebug("packet too short for its compression flag");
                return false;
            }
            flag = m_buffer[pos++];
        }
        if (flag == FLAG_COMPRESSED) {
            m_compressedBody = true;
        } else if (flag == FLAG_STORED) {
            if (m_unwrapped) {
                if (pos >= end) {
                    qDebug("packet too short for its opcode");
                    return false;
                }
                m_opcodeHighByte = m_buffer[pos++];
            }
        } else {
            qDebug("invalid compression flag: 0x%x", flag);
            return false;
        }
    }
    m_offset = pos;
    m_size = end - pos;
    if (m_compressedBody) {
        if (!inflateBody(pos, end, length)) {
            qDebug("could not decompress packet");
            return false;
        }
        if (m_unwrapped) {
            if (m_size < 1)
                return false;
            m_opcodeHighByte = m_buffer[m_offset];
            m_offset++;
            m_size--;
        }
    }
    if (m_unwrapped)
        m_type = static_cast<uint16_t>(m_opcodeLowByte * 256 + m_opcodeHighByte);
    else if (hasSeqNum(m_type)) {
        // In a compressed packet these are inflated bytes, since write() deflates the sequence
        // number together with the payload.
        if (m_size < 2)
            return false;
        m_seqNum = BufferStream::readBE16(m_buffer, m_offset);
        m_hasSeqNum = true;
        m_offset += 2;
        m_size -= 2;
    }
    return true;
}

bool Datagram::inflateBody(unsigned int start, unsigned int end, unsigned int datagramLength)
{
    // Output goes behind the datagram in the same buffer, from the next multiple of 16: a 100-byte
    // datagram inflates to offset 112. The buffer therefore needs room beyond the datagram itself.
    const unsigned int out = (datagramLength + 15u) & ~15u;
    if (out >= m_bufferSize)
        return false;
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = m_buffer + start;
    stream.avail_in = end - start;
    stream.next_out = m_buffer + out;
    stream.avail_out = m_bufferSize - out;
    const int result = inflate(&stream, Z_FINISH);
    const unsigned int produced = static_cast<unsigned int>(stream.total_out);
    inflateEnd(&stream);
    // Anything but a complete stream is refused, including truncated input and output that does
    // not fit in the rest of the buffer.
    if (result != Z_STREAM_END)
        return false;
    m_offset = out;
    m_size = produced;
    return true;
}

// Expects neither checksum nor compression flag: only the type and, for types that have one, the
// sequence number come off the front.
bool Datagram::readUnwrapped()
{
    const unsigned int length = m_size;
    clear();
    if (length < 2 || length > m_bufferSize)
        return false;
    m_type = BufferStream::readBE16(m_buffer, 0);
    m_offset = 2;
    m_size = length - 2;
    if (hasSeqNum(m_type)) {
        if (m_size < 2)
            return false;
        m_seqNum = BufferStream::readBE16(m_buffer, m_offset);
        m_hasSeqNum = true;
        m_offset += 2;
        m_size -= 2;
    }
    return true;
}

// Sends the payload from its current position on. After a failure m_size is 0, though the buffer
// may be partly written.
bool Datagram::write(const BufferStream &payload, uint32_t key, bool compressed, Deflater *deflater)
{
    const unsigned char *data = payload.current();
    const unsigned int dataSize = payload.left();
    const unsigned int checksumSize = hasChecksum(m_type) ? 2 : 0;
    const unsigned int seqSize = m_hasSeqNum ? 2 : 0;
    m_offset = 0;
    m_size = 0;
    m_checksumSize = checksumSize;
    m_unwrapped = false;
    if (m_bufferSize < 2 + checksumSize)
        return false;
    // Holds back the checksum's two bytes, so appending it needs no further check.
    const unsigned int end = m_bufferSize - checksumSize;
    BufferStream::writeBE16(m_type, m_buffer, 0);
    unsigned int pos = 2;
    m_compressedBody = false;
    if (compressed) {
        if (pos >= end)
            return false;
        unsigned int written = 0;
        std::unique_ptr<Deflater> ownDeflater;
        if (!deflater && dataSize > MAX_STORED_PAYLOAD) {
            ownDeflater = std::make_unique<Deflater>();
            deflater = ownDeflater.get();
        }
        // An incompressible payload that does not fit deflated goes stored.
        if (dataSize > MAX_STORED_PAYLOAD &&
            deflateBody(*deflater, data, dataSize, pos + 1, end, &written)) {
            // The written count includes the sequence number: 150 deflated bytes move pos from 2
            // to 153, and a checksum brings the datagram to 155 bytes.
            m_buffer[pos] = FLAG_COMPRESSED;
            m_compressedBody = true;
            pos += 1 + written;
        } else {
            m_buffer[pos++] = FLAG_STORED;
        }
    }
    if (!m_compressedBody) {
        // pos is at most end here, so the unsigned difference cannot wrap.
        if (end - pos < seqSize + dataSize)
            return false;
        if (seqSize) {
            BufferStream::writeBE16(m_seqNum, m_buffer, pos);
            pos += 2;
        }
        if (dataSize)
            std::memcpy(m_buffer + pos, data, dataSize);
        pos += dataSize;
    }
    if (checksumSize) {
        BufferStream::writeBE16(calculateChecksum(m_buffer, pos, key), m_buffer, pos);
        pos += 2;
    }
    m_size = pos;
    return true;
}

bool Datagram::deflateBody(Deflater &deflater, const unsigned char *payload,
                           unsigned int payloadSize, unsigned int start, unsigned int end,
                           unsigned int *written)
{
    if (start >= end)
        return false;
    // Passed as a separate head, the sequence number joins the stream without being copied in
    // front of the payload.
    unsigned char seq[2];
    BufferStream::writeBE16(m_seqNum, seq, 0);
    return deflater.deflate(seq, m_hasSeqNum ? sizeof(seq) : 0, payload, payloadSize,
                            m_buffer + start, end - start, written);
}
