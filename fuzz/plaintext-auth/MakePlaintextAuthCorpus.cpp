// Writes seed login request bodies for fuzz_plaintext_auth: a 10-byte header, a user name and
// its NUL, the 20 digest bytes; also one cut inside the digest and one without a name's end.
#include "fuzz/support/SeedDirectory.h"

#include <QCryptographicHash>

namespace {

QByteArray body(const QByteArray &user, const QByteArray &password)
{
    QByteArray bytes(10, '\0');
    bytes[0] = 2;
    bytes += user;
    bytes += '\0';
    bytes += QCryptographicHash::hash(password, QCryptographicHash::Sha1);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        const QByteArray login = body("tester", "secret");
        const bool saved = out.save("login.bin", login) &&
                           out.save("empty-name.bin", body("", "x")) &&
                           out.save("cut-digest.bin", login.left(login.size() - 5)) &&
                           out.save("no-name-end.bin", QByteArray(10, '\0') + "tester");
        return saved;
    });
}
