#ifndef TARVANE_PLUGINS_PLAINTEXTAUTH_PLAINTEXTAUTH_H
#define TARVANE_PLUGINS_PLAINTEXTAUTH_PLAINTEXTAUTH_H

/* Credential codec loaded by an outside login host in place of its cipher.
   Every buffer returned here belongs to the caller and must be given back
   through _HeapDeleteCharBuffer, so that the allocator that made it frees it. */

#if defined(_WIN32)
#define PLAINTEXT_AUTH_EXPORT __declspec(dllexport)
#define PLAINTEXT_AUTH_CALL __cdecl
#else
#define PLAINTEXT_AUTH_EXPORT __attribute__((visibility("default")))
#define PLAINTEXT_AUTH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A zero-filled copy of the size bytes, grown to the next multiple of 8, whose
   size is stored through outSize. Null, with 0 stored, for a negative size or
   one whose rounded size does not fit an int. */
PLAINTEXT_AUTH_EXPORT char *PLAINTEXT_AUTH_CALL Encrypt(const char *buffer, int size, int *outSize);

/* From a login request body (10-byte header, NUL-terminated user name, 20 digest
   bytes), the digest as 40 lowercase hexadecimal digits, a NUL, the user name
   and a NUL. Null when the body is shorter than 11 bytes or ends before the
   name's NUL or the digest's last byte. */
PLAINTEXT_AUTH_EXPORT char *PLAINTEXT_AUTH_CALL DecryptUsernamePassword(const char *buffer,
                                                                        unsigned int size);

/* Releases a buffer returned by Encrypt or DecryptUsernamePassword; null is ignored. */
PLAINTEXT_AUTH_EXPORT void PLAINTEXT_AUTH_CALL _HeapDeleteCharBuffer(char *buffer);

#ifdef __cplusplus
}
#endif

#endif
