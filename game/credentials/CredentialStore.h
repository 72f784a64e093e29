#ifndef TARVANE_GAME_CREDENTIALS_CREDENTIALSTORE_H
#define TARVANE_GAME_CREDENTIALS_CREDENTIALSTORE_H

#include <QObject>
#include <QString>

// Where the login password is remembered, under the login host and the user name. Passwords
// never go to the settings, a file, a log or the debug output.
// Reading blocks until the store answers, so that the login can be prefilled at start-up;
// writing returns at once, so that the caller's event handling is not re-entered, and reports
// its outcome through writeFinished().
class CredentialStore : public QObject
{
    Q_OBJECT

public:
    explicit CredentialStore(QObject *parent = nullptr);

    // Empty when nothing is remembered or the store cannot be reached.
    virtual QString readPassword(const QString &host, const QString &user) = 0;
    virtual void writePassword(const QString &host, const QString &user,
                               const QString &password) = 0;

    // The name of an entry: "user@host".
    static QString entryKey(const QString &host, const QString &user);
    // Why the last write did not remember the password, in words for the user; empty after a
    // write that did.
    QString writeError() const { return m_writeError; }

signals:
    void writeFinished(bool remembered);

protected:
    QString m_writeError;
};

#endif
