/*
 * Reads and writes login passwords through asynchronous QtKeychain jobs, keyed by entryKey(). A
 * read waits in a local event loop for its job or a timeout; a write returns at once and reports
 * through writeFinished().
 */
#include "game/credentials/KeychainCredentialStore.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <keychain.h>

namespace {

const QString SERVICE = QStringLiteral("Tarvane");

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QObject *parent) : CredentialStore(parent) {}

QString KeychainCredentialStore::readPassword(const QString &host, const QString &user)
{
    // The job deletes itself once finished, also when it outlives a timed-out wait.
    auto *job = new QKeychain::ReadPasswordJob(SERVICE);
    job->setInsecureFallback(false);
    job->setKey(entryKey(host, user));

    QEventLoop loop;
    QString password;
    // Tells a timeout from an answer without a password; both return an empty string.
    bool answered = false;
    // The loop is the connection's context: after a timeout it is destroyed, which drops the
    // connection, so a late answer can't touch the locals captured by reference.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        answered = true;
        if (job->error() == QKeychain::NoError)
            password = job->textData();
        else if (job->error() != QKeychain::EntryNotFound)
            qDebug().noquote() << "Remembered password unavailable:" << job->errorString();
        loop.quit();
    });
    QTimer::singleShot(READ_TIMEOUT_MS, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    if (!answered)
        qDebug() << "Remembered password unavailable: the credential store did not answer";
    return password;
}

void KeychainCredentialStore::writePassword(const QString &host, const QString &user,
                                            const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(SERVICE);
    job->setInsecureFallback(false);
    job->setKey(entryKey(host, user));
    job->setTextData(password);
    // With this as context, an answer that arrives after the store is destroyed is ignored.
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *finished) {
        const QKeychain::Error error = finished->error();
        const bool remembered = error == QKeychain::NoError;
        // Compared below so that the same failure is printed once in a row; a success clears the
        // text, so a later failure is printed again.
        const QString previous = m_writeError;
        if (remembered)
            m_writeError.clear();
        else if (error == QKeychain::NoBackendAvailable || error == QKeychain::OtherError)
            // What the desktop reports then ("Unknown error") does not tell the user anything.
            m_writeError = QStringLiteral("Password not remembered: no keychain service is "
                                          "running, and the password is not stored anywhere "
                                          "else.");
        else
            m_writeError = QStringLiteral("Password not remembered: %1. It is not stored "
                                          "anywhere else.")
                               .arg(finished->errorString());
        // Said once, not at every login.
        if (!remembered && m_writeError != previous)
            qDebug().noquote() << m_writeError;
        // Emitted after m_writeError is updated, so a connected slot can read the reason.
        emit writeFinished(remembered);
    });
    job->start();
}
