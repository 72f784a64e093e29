/*
 * Formats entry keys in one pass, so a "%2" inside a user name stays literal.
 */
#include "game/credentials/CredentialStore.h"

CredentialStore::CredentialStore(QObject *parent) : QObject(parent) {}

QString CredentialStore::entryKey(const QString &host, const QString &user)
{
    return QStringLiteral("%1@%2").arg(user, host);
}
