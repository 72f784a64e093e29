/*
 * Supplies the starting data of the test servers: a config filled with sample worlds and
 * characters, and the digest form in which it holds a password.
 */
#include "tools/testserver/TestServerConfig.h"

#include "core/catalogue/ZoneInfo.h"

#include <tomcrypt.h>

#include <string>

TestServerConfig TestServerConfig::defaults(int worldCount)
{
    TestServerConfig config;
    config.worlds.append({1, QStringLiteral("Test World"), 2, 12});
    // Any count above 1 gives exactly two worlds, so 5 has the same effect as 2.
    if (worldCount > 1)
        config.worlds.append({2, QStringLiteral("Second Test World"), 2, 3});

    ZoneInfo zone;
    // The lookup fills zone itself, so zoneID is read only after it succeeds; otherwise the
    // characters are placed in zone 1.
    const unsigned short zoneID = zone.findByIndex(0) ? zone.zoneID : 1;
    config.characters.append({QStringLiteral("Testwarrior"), 1, 1, 10, zoneID, 0});
    config.characters.append({QStringLiteral("Testcleric"), 2, 2, 5, zoneID, 1});
    config.characters.append({QStringLiteral("Testwizard"), 3, 12, 1, zoneID, 0});
    return config;
}

QByteArray TestServerConfig::digestOf(const QString &password)
{
    const std::string text = password.toStdString();
    unsigned char digest[20];
    hash_state state;
    sha1_init(&state);
    sha1_process(&state, reinterpret_cast<const unsigned char *>(text.data()),
                 static_cast<unsigned long>(text.size()));
    sha1_done(&state, digest);
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof(digest));
}
