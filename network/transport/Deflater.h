#ifndef TARVANE_NETWORK_DEFLATER_H
#define TARVANE_NETWORK_DEFLATER_H

#include <memory>

struct z_stream_s;

// One zlib compressor kept for many datagrams: each call resets it instead of setting it up
// and tearing it down again.
class Deflater
{
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Deflates head and then data as one zlib stream into out; false when the compressor
    // could not be set up or the stream did not finish within outSize. written is the
    // number of bytes the stream produced either way.
    bool deflate(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                 unsigned int dataSize, unsigned char *out, unsigned int outSize,
                 unsigned int *written);

private:
    std::unique_ptr<z_stream_s> m_stream;
    bool m_ready;
};

#endif
