/*
 * Checks that the memory store keeps a separate password for each pair of host and user, that a
 * later write replaces the earlier one and that an unknown pair reads as empty. The static
 * entryKey is checked on its own.
 */
#include "game/credentials/MemoryCredentialStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(MemoryCredentialStore, KeepsOnePasswordPerHostAndUser)
{
    MemoryCredentialStore store;
    QSignalSpy written(&store, &CredentialStore::writeFinished);
    EXPECT_TRUE(store.readPassword("127.0.0.1", "alice").isEmpty());

    store.writePassword("127.0.0.1", "alice", "first");
    store.writePassword("127.0.0.1", "alice", "second");
    store.writePassword("10.1.2.3", "alice", "elsewhere");
    store.writePassword("127.0.0.1", "bob", "other user");
    EXPECT_EQ(store.readPassword("127.0.0.1", "alice"), "second");
    EXPECT_EQ(store.readPassword("10.1.2.3", "alice"), "elsewhere");
    EXPECT_EQ(store.readPassword("127.0.0.1", "bob"), "other user");
    EXPECT_TRUE(store.readPassword("10.1.2.3", "bob").isEmpty());

    // No event loop runs in this test, so each write must signal before it returns.
    ASSERT_EQ(written.size(), 4);
    EXPECT_TRUE(written.at(0).at(0).toBool());
}

TEST(CredentialStore, EntryKeyNamesUserAtHost)
{
    EXPECT_EQ(CredentialStore::entryKey("127.0.0.1", "alice"), "alice@127.0.0.1");
}

} // namespace
