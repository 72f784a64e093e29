/*
 * Sets up a process environment whose session bus address leads to a socket path inside a fresh
 * temporary folder, then asks the keychain store to write and read a password. The write must
 * report failure with one message, the read must give an empty password, and the folder must end
 * up without files. Qt's log lines are gathered in a shared list meanwhile, and that list is
 * searched for the password at the end.
 */
#include "game/credentials/KeychainCredentialStore.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Qt takes a plain function pointer as message handler, which cannot carry state, so the lines go
// through this variable.
QStringList debugLines;

void keepDebugLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    debugLines.append(message);
}

QStringList filesBelow(const QString &path)
{
    QStringList files;
    // Without the Hidden flag a dot file, the usual form of a configuration file in a home folder,
    // would go unnoticed.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// With no reachable session bus, as on a machine without a keychain service. The home and
// configuration folders point to an empty folder that must stay empty.
TEST(KeychainCredentialStore, WithoutServiceRemembersNothingAndWritesNoFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.filePath("no-bus")).toUtf8());
    qunsetenv("DISPLAY");

    debugLines.clear();
    QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
    const QString password = QStringLiteral("pa55-w0rd");
    {
        KeychainCredentialStore store;
        QSignalSpy written(&store, &CredentialStore::writeFinished);
        store.writePassword("127.0.0.1", "alice", password);
        ASSERT_TRUE(written.wait(30000));
        EXPECT_FALSE(written.at(0).at(0).toBool());
        const QString said = "Password not remembered: no keychain service is running, and "
                             "the password is not stored anywhere else.";
        EXPECT_EQ(store.writeError(), said);
        EXPECT_EQ(debugLines, QStringList{said});
        // A second login does not say it again.
        store.writePassword("127.0.0.1", "alice", password);
        ASSERT_TRUE(written.wait(30000));
        EXPECT_EQ(debugLines.size(), 1);

        EXPECT_TRUE(store.readPassword("127.0.0.1", "alice").isEmpty());
        // The read adds one line of its own, while the second write above added none.
        EXPECT_EQ(debugLines.size(), 2);
    }
    qInstallMessageHandler(previous);

    for (const QString &line : debugLines)
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    EXPECT_EQ(filesBelow(home.path()), QStringList());
}

} // namespace
