#ifndef TARVANE_FUZZ_SUPPORT_DATAGRAMFRAMES_H
#define TARVANE_FUZZ_SUPPORT_DATAGRAMFRAMES_H

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The datagrams of a network fuzz input: each preceded by its big-endian 16-bit length. A
// length past the end of the input ends the list.
class DatagramFrames
{
public:
    DatagramFrames(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // The next datagram, false after the last.
    bool next(const uint8_t *&datagram, size_t &length);

    // One datagram in that form, for the seed makers; at most 65535 bytes.
    static QByteArray frame(const QByteArray &datagram);

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

#endif
