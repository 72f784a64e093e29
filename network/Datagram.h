#ifndef TARVANE_NETWORK_DATAGRAM_H
#define TARVANE_NETWORK_DATAGRAM_H

#include <cstdint>

class BufferStream;
class Deflater;

// A view over a byte buffer that parses one received datagram in place or
// builds one to send. The buffer is not owned.
class Datagram
{
public:
    Datagram();
    Datagram(unsigned char *buffer, unsigned int bufferSize);

    void setBuffer(unsigned char *buffer, unsigned int bufferSize);
    // Zeroes every field but the buffer and its capacity.
    void clear();

    unsigned char *buffer() const { return m_buffer; }
    unsigned int bufferSize() const { return m_bufferSize; }
    uint16_t type() const { return m_type; }
    void setType(uint16_t type) { m_type = type; }
    uint16_t seqNum() const { return m_seqNum; }
    void setSeqNum(uint16_t seqNum) { m_seqNum = seqNum; }
    unsigned int offset() const { return m_offset; }
    // Payload length; before parsing, the length of the datagram.
    unsigned int size() const { return m_size; }
    void setSize(unsigned int size) { m_size = size; }
    unsigned char opcodeLowByte() const { return m_opcodeLowByte; }
    unsigned char opcodeHighByte() const { return m_opcodeHighByte; }
    unsigned int checksumSize() const { return m_checksumSize; }
    bool compressedBody() const { return m_compressedBody; }
    bool unwrapped() const { return m_unwrapped; }
    bool hasSeqNum() const { return m_hasSeqNum; }
    void setHasSeqNum(bool hasSeqNum) { m_hasSeqNum = hasSeqNum; }
    unsigned char *payload() const { return m_buffer + m_offset; }

    static bool hasSeqNum(uint16_t type);
    static bool hasChecksum(uint16_t type);
    static uint16_t calculateChecksum(const unsigned char *data, unsigned int length, uint32_t key);

    // Parses the size() bytes at the start of the buffer as a received
    // datagram. A deflated body is inflated into the free part of the buffer
    // past the datagram. False when the datagram is rejected.
    bool read(uint32_t key, bool compressed);
    // Parses the size() bytes at the start of the buffer as one sub-packet of
    // a Combined packet: type, sequence number when the type has one, payload.
    bool readUnwrapped();
    // Builds a datagram of type(), with seqNum() when hasSeqNum(), around the
    // bytes left in the payload stream. False when it does not fit. A sender of many datagrams
    // passes its own deflater; without one a compressor is set up for this datagram alone.
    bool write(const BufferStream &payload, uint32_t key, bool compressed,
               Deflater *deflater = nullptr);

    static const unsigned char FLAG_COMPRESSED = 0x5a;
    static const unsigned char FLAG_STORED = 0xa5;
    // Longer payloads are deflated when compression is on. Deflating a shorter one costs a
    // third of its send and saves a few dozen bytes; the peer reads either flag on any
    // datagram. Every fixed-size message the client sends but the login info stays under it.
    static const unsigned int MAX_STORED_PAYLOAD = 127;

private:
    bool inflateBody(unsigned int start, unsigned int end, unsigned int datagramLength);
    bool deflateBody(Deflater &deflater, const unsigned char *payload, unsigned int payloadSize,
                     unsigned int start, unsigned int end, unsigned int *written);

    unsigned char *m_buffer;
    unsigned int m_bufferSize;
    uint16_t m_type;
    uint16_t m_seqNum;
    unsigned int m_offset;
    unsigned int m_size;
    unsigned char m_opcodeLowByte;
    unsigned char m_opcodeHighByte;
    unsigned int m_checksumSize;
    bool m_compressedBody;
    bool m_unwrapped;
    bool m_hasSeqNum;
};

#endif
