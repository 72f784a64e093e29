#ifndef TARVANE_GAME_CREDENTIALS_KEYCHAINCREDENTIALSTORE_H
#define TARVANE_GAME_CREDENTIALS_KEYCHAINCREDENTIALSTORE_H

#include "game/credentials/CredentialStore.h"

// The desktop's secure credential store, service "Tarvane". Where no such service answers, the
// password is not remembered and writeError() says so (once in the debug output too); there is
// no fallback to a file or the settings.
class KeychainCredentialStore : public CredentialStore
{
    Q_OBJECT

public:
    // Long enough for the desktop to ask the user to unlock the store.
    static const int READ_TIMEOUT_MS = 60000;

    explicit KeychainCredentialStore(QObject *parent = nullptr);

    // Runs a local event loop until the store answers or READ_TIMEOUT_MS have passed.
    QString readPassword(const QString &host, const QString &user) override;
    void writePassword(const QString &host, const QString &user, const QString &password) override;
};

#endif
