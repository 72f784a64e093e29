#ifndef TARVANE_GAME_CREDENTIALS_MEMORYCREDENTIALSTORE_H
#define TARVANE_GAME_CREDENTIALS_MEMORYCREDENTIALSTORE_H

#include "game/credentials/CredentialStore.h"

#include <QHash>

// Keeps passwords for the life of the object only; for tests and machines without a keychain.
class MemoryCredentialStore : public CredentialStore
{
    Q_OBJECT

public:
    explicit MemoryCredentialStore(QObject *parent = nullptr);

    QString readPassword(const QString &host, const QString &user) override;
    // Emits writeFinished before it returns: true, unless writes are refused.
    void writePassword(const QString &host, const QString &user, const QString &password) override;
    // From now on every write fails with that reason, as a store that cannot be reached would.
    void refuseWrites(const QString &reason) { m_refusal = reason; }

private:
    QHash<QString, QString> m_passwords;
    QString m_refusal;
};

#endif
