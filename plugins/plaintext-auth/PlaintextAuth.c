/*
 * Pads bytes with zeros to a multiple of 8 without enciphering them, and rearranges a login body
 * into a hexadecimal digest followed by the user name. Both conversions check sizes before reading
 * data and allocate with calloc, whose zeros supply the padding and the terminators. The remaining
 * function frees what they return.
 */
#include "PlaintextAuth.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    HEADER_SIZE = 10,
    DIGEST_SIZE = 20,
    HEX_SIZE = 2 * DIGEST_SIZE
};

char *PLAINTEXT_AUTH_CALL Encrypt(const char *buffer, int size, int *outSize)
{
    if (outSize)
        *outSize = 0;
    if (size < 0 || (size > 0 && !buffer))
        return NULL;
    /* Widened before the addition so that it cannot overflow an int; 13 becomes 20 and is masked
       to 16, while 16 stays 16. */
    const unsigned long long rounded = ((unsigned long long)size + 7u) & ~7ull;
    if (rounded > INT_MAX)
        return NULL;
    /* One byte at least, so that an empty result is still a buffer to give back. */
    char *result = calloc(rounded ? (size_t)rounded : 1u, 1u);
    if (!result)
        return NULL;
    if (size > 0)
        memcpy(result, buffer, (size_t)size);
    if (outSize)
        *outSize = (int)rounded;
    return result;
}

char *PLAINTEXT_AUTH_CALL DecryptUsernamePassword(const char *buffer, unsigned int size)
{
    if (!buffer || size < HEADER_SIZE + 1u)
        return NULL;
    const char *name = buffer + HEADER_SIZE;
    const size_t available = (size_t)size - HEADER_SIZE;
    const char *end = memchr(name, '\0', available);
    if (!end)
        return NULL;
    const size_t nameLength = (size_t)(end - name);
    /* The subtraction cannot wrap: the NUL lies within available, so nameLength is at most
       available - 1. */
    if (available - nameLength - 1u < DIGEST_SIZE)
        return NULL;
    const unsigned char *digest = (const unsigned char *)end + 1;

    static const char hexDigits[] = "0123456789abcdef";
    if (nameLength > SIZE_MAX - HEX_SIZE - 2u)
        return NULL;
    char *result = calloc(HEX_SIZE + nameLength + 2u, 1u);
    if (!result)
        return NULL;
    for (int i = 0; i < DIGEST_SIZE; i++) {
        result[2 * i] = hexDigits[digest[i] >> 4];
        result[2 * i + 1] = hexDigits[digest[i] & 0x0F];
    }
    memcpy(result + HEX_SIZE + 1, name, nameLength);
    return result;
}

void PLAINTEXT_AUTH_CALL _HeapDeleteCharBuffer(char *buffer)
{
    free(buffer);
}
