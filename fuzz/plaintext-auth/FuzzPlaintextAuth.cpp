// Calls the credential codec's exports as the login host does: the input as a login request
// body, and as a buffer to encrypt. Each result is checked against the layout the host relies
// on, and a result that breaks it stops the run.
#include "PlaintextAuth.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const size_t HEADER_SIZE = 10;
const size_t DIGEST_SIZE = 20;

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkDecrypt(const std::vector<char> &body)
{
    char *result = DecryptUsernamePassword(body.data(), unsigned(body.size()));
    // Independently: the name ends at the first NUL after the header, the digest follows it.
    bool valid = false;
    size_t nameLength = 0;
    if (body.size() > HEADER_SIZE) {
        const char *name = body.data() + HEADER_SIZE;
        const size_t available = body.size() - HEADER_SIZE;
        const void *end = std::memchr(name, 0, available);
        if (end) {
            nameLength = size_t(static_cast<const char *>(end) - name);
            valid = available - nameLength - 1 >= DIGEST_SIZE;
        }
    }
    require(valid == (result != nullptr));
    if (result) {
        static const char hex[] = "0123456789abcdef";
        const auto *digest =
            reinterpret_cast<const unsigned char *>(body.data() + HEADER_SIZE + nameLength + 1);
        for (size_t i = 0; i < DIGEST_SIZE; i++) {
            require(result[2 * i] == hex[digest[i] >> 4]);
            require(result[2 * i + 1] == hex[digest[i] & 15]);
        }
        require(result[2 * DIGEST_SIZE] == 0);
        require(std::memcmp(result + 2 * DIGEST_SIZE + 1, body.data() + HEADER_SIZE, nameLength) ==
                0);
        require(result[2 * DIGEST_SIZE + 1 + nameLength] == 0);
    }
    _HeapDeleteCharBuffer(result);
}

void checkEncrypt(const std::vector<char> &buffer, int size)
{
    int outSize = -1;
    char *result = Encrypt(buffer.empty() ? nullptr : buffer.data(), size, &outSize);
    if (size < 0) {
        require(!result && outSize == 0);
        return;
    }
    require(result != nullptr);
    require(outSize % 8 == 0 && outSize >= size && outSize < size + 8);
    require(size == 0 || std::memcmp(result, buffer.data(), size_t(size)) == 0);
    for (int i = size; i < outSize; i++)
        require(result[i] == 0);
    _HeapDeleteCharBuffer(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exact-size copies, so that any read past the end is caught.
    const std::vector<char> bytes(data, data + size);
    checkDecrypt(bytes);
    checkEncrypt(bytes, int(bytes.size()));
    // A size the host got wrong: negative, or shorter than the buffer.
    if (size >= 1)
        checkEncrypt(bytes, int(int8_t(data[0])) < 0 ? int(int8_t(data[0])) : int(size / 2));
    _HeapDeleteCharBuffer(nullptr);
    return 0;
}
