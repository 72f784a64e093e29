#include "network/transport/Deflater.h"

#include <zlib.h>

#include <cstring>

namespace {

// The fastest level, the smallest window zlib makes (512 bytes, the longest datagram the
// session announces) and the smallest hash table, so that the reset before every datagram
// clears little. Any inflater reads the stream, whatever window it was made with.
const int LEVEL = 1;
const int WINDOW_BITS = 9;
const int MEMORY_LEVEL = 1;

} // namespace

Deflater::Deflater() : m_stream(new z_stream_s), m_ready(false)
{
    std::memset(m_stream.get(), 0, sizeof(z_stream_s));
    m_ready = deflateInit2(m_stream.get(), LEVEL, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL,
                           Z_DEFAULT_STRATEGY) == Z_OK;
}

Deflater::~Deflater()
{
    if (m_ready)
        deflateEnd(m_stream.get());
}

bool Deflater::deflate(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                       unsigned int dataSize, unsigned char *out, unsigned int outSize,
                       unsigned int *written)
{
    *written = 0;
    if (!m_ready || deflateReset(m_stream.get()) != Z_OK)
        return false;
    z_stream_s &stream = *m_stream;
    stream.next_out = out;
    stream.avail_out = outSize;
    bool ok = true;
    if (headSize) {
        stream.next_in = const_cast<unsigned char *>(head);
        stream.avail_in = headSize;
        ok = ::deflate(&stream, Z_NO_FLUSH) == Z_OK;
    }
    int result = Z_STREAM_ERROR;
    if (ok) {
        stream.next_in = const_cast<unsigned char *>(data);
        stream.avail_in = dataSize;
        result = ::deflate(&stream, Z_FINISH);
    }
    *written = static_cast<unsigned int>(stream.total_out);
    // Nothing of the caller's buffers stays in the stream.
    stream.next_in = nullptr;
    stream.next_out = nullptr;
    return result == Z_STREAM_END;
}
