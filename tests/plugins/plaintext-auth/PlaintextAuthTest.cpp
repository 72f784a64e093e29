/*
 * Loads the plugin library at run time, looks up its three functions by name and checks them
 * through those pointers alone. The tests pin how encrypt pads, how decrypt lays out its result,
 * and which input both refuse with a null result. A buffer that either of them returns is handed
 * back through release, so the library frees its own memory.
 */
#include "plugins/plaintext-auth/PlaintextAuth.h"

#include <QByteArray>
#include <QLibrary>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The host sees only the library file, so the tests load it the same way.
class PlaintextAuthTest : public testing::Test
{
protected:
    void SetUp() override
    {
        library.setFileName(QStringLiteral(TARVANE_PLAINTEXT_AUTH_PATH));
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        // decltype takes the signature from the header without calling or linking the function, so
        // the pointer type follows any change made there.
        encrypt = reinterpret_cast<decltype(&Encrypt)>(library.resolve("Encrypt"));
        decrypt = reinterpret_cast<decltype(&DecryptUsernamePassword)>(
            library.resolve("DecryptUsernamePassword"));
        release = reinterpret_cast<decltype(&_HeapDeleteCharBuffer)>(
            library.resolve("_HeapDeleteCharBuffer"));
        ASSERT_NE(encrypt, nullptr);
        ASSERT_NE(decrypt, nullptr);
        ASSERT_NE(release, nullptr);
    }

    void TearDown() override { library.unload(); }

    // A login request body: header, user name and its NUL, the digest, padding.
    static QByteArray request(const QByteArray &name, const QByteArray &digest, int padding = 0)
    {
        return QByteArray(10, '\x7f') + name + '\0' + digest + QByteArray(padding, '\0');
    }

    // Decrypts and copies the result out, or returns a null array for no result.
    QByteArray decrypted(const QByteArray &body, int expectedSize)
    {
        // The result carries no length, so the caller has to work out expectedSize; a number too
        // large would read past the buffer.
        char *result = decrypt(body.constData(), unsigned(body.size()));
        if (!result)
            return QByteArray();
        const QByteArray copy(result, expectedSize);
        release(result);
        return copy;
    }

    QLibrary library;
    decltype(&Encrypt) encrypt = nullptr;
    decltype(&DecryptUsernamePassword) decrypt = nullptr;
    decltype(&_HeapDeleteCharBuffer) release = nullptr;
};

QByteArray countingDigest()
{
    // The bytes run 1, 14, 27 up to 19 * 13 + 1 = 248. No two are equal, so a shifted or reordered
    // digest shows.
    QByteArray digest;
    for (int i = 0; i < 20; i++)
        digest.append(char(i * 13 + 1));
    return digest;
}

} // namespace

TEST_F(PlaintextAuthTest, EncryptPadsToAMultipleOfEight)
{
    struct Case
    {
        int size;
        int rounded;
    };
    // A multiple of eight stays as it is (8, 16) and anything else goes up to the next one (17 to
    // 24). Size 0 stays 0 but must still return a buffer.
    const Case cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {13, 16}, {16, 16}, {17, 24}};
    const QByteArray input(17, '\xa5');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        int outSize = -1;
        char *result = encrypt(input.constData(), c.size, &outSize);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(outSize, c.rounded);
        const QByteArray output(result, c.rounded);
        EXPECT_EQ(output, input.left(c.size) + QByteArray(c.rounded - c.size, '\0'));
        release(result);
    }
}

TEST_F(PlaintextAuthTest, EncryptRefusesSizesItCannotRepresent)
{
    // INT_MAX - 6 is the smallest size whose rounding overflows: INT_MAX - 7 is itself a multiple
    // of eight, and the next multiple is INT_MAX + 1.
    for (int size : {-1, -8, INT_MAX, INT_MAX - 6}) {
        SCOPED_TRACE(size);
        int outSize = -1;
        EXPECT_EQ(encrypt("x", size, &outSize), nullptr);
        EXPECT_EQ(outSize, 0);
    }
}

TEST_F(PlaintextAuthTest, DecryptGivesTheDigestInHexThenTheName)
{
    QByteArray digest = countingDigest();
    // 0x0f and 0xf0 at the two ends reveal a dropped leading zero or swapped hex digits.
    digest[0] = '\x0f';
    digest[19] = '\xf0';
    const QByteArray body = request("abc", digest, 8);
    // 40 hex digits, a NUL, the three letters of the name and a final NUL make 45.
    const QByteArray result = decrypted(body, 45);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.left(40), digest.toHex());
    EXPECT_EQ(result.mid(0, 2), "0f");
    EXPECT_EQ(result.mid(38, 2), "f0");
    EXPECT_EQ(result.mid(40), QByteArray("\0abc\0", 5));
}

TEST_F(PlaintextAuthTest, DecryptOfAnEmptyNameAndExactlySizedBody)
{
    const QByteArray digest(20, '\0');
    // The body is 10 + 0 + 1 + 20 = 31 bytes, so the digest ends on its last byte. The result is
    // 40 digits and two NULs.
    const QByteArray result = decrypted(request("", digest), 42);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result, QByteArray(40, '0') + QByteArray(2, '\0'));
}

TEST_F(PlaintextAuthTest, DecryptRefusesBodiesThatEndTooEarly)
{
    const QByteArray full = request("abc", countingDigest());
    struct Case
    {
        const char *what;
        QByteArray body;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", full.left(10)},
        {"name without NUL", full.left(13)},
        {"no digest", full.left(14)},
        {"digest one byte short", full.left(full.size() - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A heap copy of exactly the given size, so that a read past it shows up
        // under the address sanitizer.
        const std::vector<char> exact(c.body.begin(), c.body.end());
        EXPECT_EQ(decrypt(exact.data(), unsigned(exact.size())), nullptr);
    }
    // 64 bytes would be enough for a body, so the null pointer alone has to cause the refusal.
    EXPECT_EQ(decrypt(nullptr, 64), nullptr);
}

TEST_F(PlaintextAuthTest, ReleaseAcceptsNull)
{
    release(nullptr);
}
