#ifndef TARVANE_NETWORK_DEFLATER_H
#define TARVANE_NETWORK_DEFLATER_H

#include <cstdint>
#include <memory>

// A zlib stream encoder made for datagrams of a few hundred bytes: one fixed-Huffman block of
// greedy matches, or stored blocks when that would not be smaller. A general compressor spends
// more on setting itself up for each datagram than this spends on the whole datagram. The
// match table is kept from datagram to datagram; its entries carry the position they were made
// at, so stale ones are told apart without clearing it.
class Deflater
{
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Deflates head and then data as one zlib stream into out; false when the stream does not
    // fit within outSize. Nothing is written past outSize. written is the stream's length, 0
    // on failure.
    bool deflate(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                 unsigned int dataSize, unsigned char *out, unsigned int outSize,
                 unsigned int *written);

private:
    bool deflateFixed(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                      unsigned int dataSize, uint32_t adler, unsigned char *out,
                      unsigned int outSize, unsigned int *written);
    // Clears the table when positions up to dataSize past the base would not fit in 32 bits.
    void advanceBase(unsigned int dataSize);

    std::unique_ptr<uint32_t[]> m_table;
    // The table's value for position 0 of the datagram being deflated; older entries are less.
    uint32_t m_base;
};

#endif
