#ifndef TARVANE_CORE_STREAM_BUFFERSTREAM_H
#define TARVANE_CORE_STREAM_BUFFERSTREAM_H

// A cursor over a caller-owned block of memory. Reads and writes integers in
// either byte order, fixed-width C strings and bit fields packed in 32-bit
// little-endian words. A failed operation never moves the cursor; reads signal
// a short buffer only through their sentinel values (0xFF, 0xFFFF, 0xFFFFFFFF,
// 0.0), so check left() first where a sentinel could be a genuine value.
// Copies share the buffer, which must outlive every stream over it.
class BufferStream
{
public:
    BufferStream(unsigned char *data, unsigned int size) : m_data(data), m_size(size), m_offset(0)
    {}

    unsigned int offset() const { return m_offset; }
    unsigned int left() const { return m_size - m_offset; }
    unsigned char *current() const { return m_data + m_offset; }

    // Ignored unless offset < size, so this cannot put the cursor at the end.
    void setOffset(unsigned int offset);
    // Ignored unless count <= left().
    void skip(unsigned int count)
    {
        if (count <= left()) {
            m_offset += count;
        }
    }

    unsigned char read8();
    unsigned short readBE16();
    unsigned short readLE16();
    unsigned int readBE32();
    unsigned int readLE32();
    float readFP32();

    // maxLength 0: a NUL-terminated string; the cursor moves past the NUL.
    // maxLength > 0: a fixed-width field holding a NUL within its first
    // maxLength bytes; the cursor moves by maxLength, clamped to the end.
    // Null, with the cursor unchanged, when no NUL is found.
    const char *readCString(unsigned int maxLength);

    bool write8(unsigned char value);
    bool writeBE16(unsigned short value);
    bool writeLE16(unsigned short value);
    bool writeBE32(unsigned int value);
    bool writeLE32(unsigned int value);
    bool writeFP32(float value);

    // Writes text (null counts as "") into a field of fieldLength bytes, or of
    // the text's length with its NUL when fieldLength is 0. The field's last
    // byte becomes NUL; bytes between the text and it are left as they were.
    bool writeCString(const char *text, unsigned int fieldLength);

    // Bit fields of the 32-bit little-endian word at the cursor; start is the
    // lowest bit, count the width (1 to 31). Peeks return 0 when fewer than
    // 4 bytes are left. Puts OR the field into the word, so write each field
    // once into a zeroed word.
    unsigned int peekZExtBits(int start, int count) const;
    int peekSExtBits(int start, int count) const;
    bool putZExtBits(unsigned int value, int start, int count);
    bool putSExtBits(int value, int start, int count);

    // Raw access at a position, without any bounds check.
    static unsigned char read8(const unsigned char *data, unsigned int pos);
    static unsigned short readBE16(const unsigned char *data, unsigned int pos);
    static unsigned short readLE16(const unsigned char *data, unsigned int pos);
    static unsigned int readBE32(const unsigned char *data, unsigned int pos);
    static unsigned int readLE32(const unsigned char *data, unsigned int pos);
    static void write8(unsigned char value, unsigned char *data, unsigned int pos);
    static void writeBE16(unsigned short value, unsigned char *data, unsigned int pos);
    static void writeLE16(unsigned short value, unsigned char *data, unsigned int pos);
    static void writeBE32(unsigned int value, unsigned char *data, unsigned int pos);
    static void writeLE32(unsigned int value, unsigned char *data, unsigned int pos);
    static unsigned short swap16(unsigned short value);

private:
    bool validBits(int start, int count) const;

    unsigned char *m_data;
    unsigned int m_size;
    unsigned int m_offset;
};

#endif
