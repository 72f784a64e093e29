// Deflates arbitrary bytes with one deflater kept over every input, as a session keeps it,
// and checks that zlib inflates the stream back to the same bytes, that the room it took is
// enough and that a byte less is refused. Input: one byte whose value modulo 3 is the length
// of the head (the sequence number's place), taken from the bytes that follow; the rest is
// the payload.

#include "network/transport/Deflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const size_t LONGEST_INPUT = 1 << 20;

Deflater deflater;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > LONGEST_INPUT)
        return 0;
    const unsigned int headSize = std::min(unsigned(data[0] % 3), unsigned(size - 1));
    const unsigned char *head = data + 1;
    const unsigned char *payload = head + headSize;
    const unsigned int payloadSize = unsigned(size - 1 - headSize);
    const unsigned int total = headSize + payloadSize;

    // Stored blocks always fit in this.
    std::vector<unsigned char> roomy(total + 16 + 5 * (total / 65535 + 1));
    unsigned int written = 0;
    if (!deflater.deflate(head, headSize, payload, payloadSize, roomy.data(),
                          unsigned(roomy.size()), &written) ||
        written == 0 || written > roomy.size())
        __builtin_trap();

    std::vector<unsigned char> back(total + 1);
    uLongf length = uLongf(back.size());
    if (uncompress(back.data(), &length, roomy.data(), written) != Z_OK || length != total ||
        std::memcmp(back.data(), head, total) != 0)
        __builtin_trap();

    // Heap blocks of exactly the room, so that the sanitizer sees a byte written past it.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[written]);
    unsigned int again = 0;
    if (!deflater.deflate(head, headSize, payload, payloadSize, exact.get(), written, &again) ||
        again != written || std::memcmp(exact.get(), roomy.data(), written) != 0)
        __builtin_trap();
    std::unique_ptr<unsigned char[]> tight(new unsigned char[written - 1]);
    if (deflater.deflate(head, headSize, payload, payloadSize, tight.get(), written - 1, &again) ||
        again != 0)
        __builtin_trap();
    return 0;
}
