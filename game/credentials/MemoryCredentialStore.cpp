/*
 * Looks passwords up in a hash under the key that entryKey makes from host and user, and answers
 * each write at once.
 */
#include "game/credentials/MemoryCredentialStore.h"

MemoryCredentialStore::MemoryCredentialStore(QObject *parent) : CredentialStore(parent) {}

QString MemoryCredentialStore::readPassword(const QString &host, const QString &user)
{
    return m_passwords.value(entryKey(host, user));
}

void MemoryCredentialStore::writePassword(const QString &host, const QString &user,
                                          const QString &password)
{
    // Without a refusal this clears the error of an earlier write.
    m_writeError = m_refusal;
    if (!m_refusal.isEmpty()) {
        emit writeFinished(false);
        return;
    }
    m_passwords.insert(entryKey(host, user), password);
    emit writeFinished(true);
}
