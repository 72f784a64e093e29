/*
 * Checks a Game without an OpenGL context: its defaults, flags, zone list, stored settings, load
 * memory limit and ownership of the credential store. Each test makes its own games, while the
 * fixture keeps the settings and the asset directory, so that a second game in one test sees what
 * the first one stored. The zone list follows from the asset path, which itself comes from the
 * settings when a game is made. The load budget is the one thing shared by the whole process, and
 * the test that changes it puts it back.
 */
#include "IsolatedSettings.h"

#include "core/model/ZoneList.h"
#include "core/stream/LoadBudget.h"
#include "game/core/Game.h"
#include "game/credentials/KeychainCredentialStore.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GameTest : public testing::Test
{
protected:
    std::unique_ptr<Game> makeGame()
    {
        // The memory store keeps the test away from the system keychain, which a Game made without
        // a store uses.
        return std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
    }

    // Creates an empty file, which is enough because listing the zones goes by the archive's name
    // and not its contents. A failed ASSERT in this helper ends only the helper, not the test that
    // calls it.
    void touchArchive(const QString &shortName)
    {
        QFile file(QDir(assets.path()).filePath(shortName + ".s3d"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    static QStringList longNames(const ZoneList *zones)
    {
        QStringList names;
        for (const ZoneInfo &info : zones->items())
            names << info.longName;
        return names;
    }

    // Built with the fixture, so the settings path is already redirected when a test body makes
    // its first Game.
    IsolatedSettings settings;
    QTemporaryDir assets;
};

TEST_F(GameTest, StartsWithItsDefaults)
{
    auto game = makeGame();
    // The same bits as DefaultGameFlags, which the flag test below starts each case from.
    EXPECT_EQ(uint32_t(game->flags()), 0x123Fu);
    EXPECT_EQ(game->gravity().x, 0.0f);
    EXPECT_EQ(game->gravity().y, 0.0f);
    EXPECT_EQ(game->gravity().z, -1.0f);
    EXPECT_EQ(game->minDistanceToShowCharacter(), 1.0f);
    EXPECT_EQ(game->client(), nullptr);
    EXPECT_EQ(game->sky(), nullptr);
    EXPECT_EQ(game->log(), nullptr);
    ASSERT_NE(game->zone(), nullptr);
    EXPECT_FALSE(game->zone()->isLoaded());
    EXPECT_EQ(game->zone()->host(), game.get());
    ASSERT_NE(game->packs(), nullptr);
    ASSERT_NE(game->renderContext(), nullptr);
    EXPECT_FALSE(game->renderContext()->isValid());
    EXPECT_TRUE(game->assetPath().isEmpty());
    // Without an asset path the list still holds one entry, the blank zone with an empty short
    // name.
    ASSERT_EQ(game->zones()->size(), 1);
    EXPECT_TRUE(game->zones()->items()[0].shortName.isEmpty());
    EXPECT_EQ(Game::MOVEMENT_TICKS_PER_SEC, 60);
    EXPECT_EQ(Game::NET_VELOCITY_RATIO, 9.5f);
    EXPECT_EQ(Game::PLAYER_VELOCITY_MOD, 2.0f);
}

TEST_F(GameTest, FlagOperationsChangeOnlyTheGivenBits)
{
    auto game = makeGame();
    const struct
    {
        const char *name;
        void (*change)(Game &);
        uint32_t expected;
    } cases[] = {
        {"toggle one on", [](Game &g) { g.toggleFlag(FlyMode); }, 0x133F},
        {"toggle one off", [](Game &g) { g.toggleFlag(ShowFog); }, 0x1237},
        {"toggle two", [](Game &g) { g.toggleFlag(ShowSky | Lighting); }, 0x322F},
        {"clear", [](Game &g) { g.setFlag(ShowTerrain | PlayerGravity, false); }, 0x103E},
        {"clear an unset bit", [](Game &g) { g.setFlag(SpawnGravity, false); }, 0x123F},
        {"set", [](Game &g) { g.setFlag(DumpVisibleCharacters, true); }, 0x2000123F},
        {"unfreeze",
         [](Game &g) {
             g.setFlag(FrustumIsFrozen, true);
             g.unFreezeFrustum();
         },
         0x123F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting flags only adds bits, so the rest of the previous case must be cleared first;
        // otherwise the 0x100 of the first case would show in all later results.
        game->setFlag(GameFlags(0xFFFFFFFFu), false);
        game->setFlag(DefaultGameFlags, true);
        c.change(*game);
        EXPECT_EQ(uint32_t(game->flags()), c.expected);
    }
    // The last case leaves the defaults in place. hasFlag asks for all the given bits, so
    // ShowTerrain alone does not make the second check true.
    EXPECT_TRUE(game->hasFlag(ShowTerrain | ShowObjects));
    EXPECT_FALSE(game->hasFlag(ShowTerrain | FlyMode));
}

TEST_F(GameTest, ZoneListHoldsCatalogueZonesWithArchivesSortedByName)
{
    touchArchive("qeynos");
    touchArchive("nro");
    touchArchive("nektulos");
    // An archive whose name is not in the catalogue must not appear in the list.
    touchArchive("notazone");
    auto game = makeGame();
    game->setAssetPath(assets.path());

    // Nektulos has two catalogue rows; "The " is dropped from its name.
    EXPECT_EQ(longNames(game->zones()), QStringList({"", "Nektulos Forest", "Nektulos Forest",
                                                     "Northern Desert of Ro", "South Qeynos"}));
    // The order is by long name, not by short name or by file creation; the blank zone stays
    // first.
    EXPECT_EQ(game->zones()->items()[1].shortName, "nektulos");
    EXPECT_TRUE(game->zones()->items()[0].shortName.isEmpty());
}

// What the zone applies over its own values: the settings group of its short name, as stored.
TEST_F(GameTest, TheUsersZoneValuesAreTheSettingsGroupOfTheZone)
{
    auto game = makeGame();
    game->settings()->setValue("highpass/clipFar", 800);
    game->settings()->setValue("highpass/fogRed", "0.25");
    // A key outside any group, which must not turn up among the values of a zone.
    game->settings()->setValue("assetPath", assets.path());
    const QVariantMap values = game->userZoneValues("highpass");
    // The keys come without the group prefix, and in sorted order because QVariantMap is ordered
    // by key.
    EXPECT_EQ(values.keys(), QStringList({"clipFar", "fogRed"}));
    EXPECT_EQ(values.value("clipFar").toInt(), 800);
    EXPECT_EQ(values.value("fogRed").toString(), "0.25");
    EXPECT_TRUE(game->userZoneValues("qeynos").isEmpty());
    // An empty name must not select the top level of the settings, where assetPath is stored.
    EXPECT_TRUE(game->userZoneValues(QString()).isEmpty());
}

TEST_F(GameTest, MissingAssetDirectoryListsOnlyTheBlankZone)
{
    touchArchive("qeynos");
    auto game = makeGame();
    // Neither path leads to the archive created above: the first is empty, the second names a
    // directory that does not exist.
    for (const QString &path : {QString(), assets.path() + "/missing"}) {
        SCOPED_TRACE(path.toStdString());
        game->setAssetPath(path);
        EXPECT_EQ(game->zones()->size(), 1);
    }
}

TEST_F(GameTest, AssetPathIsKeptInTheUserSettings)
{
    touchArchive("qeynos");
    {
        // The inner scope ends the first game before the file is read, so its settings have been
        // written out by then.
        auto game = makeGame();
        game->setAssetPath(assets.path());
        EXPECT_EQ(game->assetPath(), assets.path());
    }
    QSettings stored(QDir(settings.path()).filePath("Tarvane.ini"), QSettings::IniFormat);
    EXPECT_EQ(stored.value("assetPath").toString(), assets.path());

    // A new game lists the zones of the stored directory from the start.
    auto game = makeGame();
    EXPECT_EQ(game->assetPath(), assets.path());
    // The blank zone and the single catalogue row of qeynos.
    EXPECT_EQ(game->zones()->size(), 2);
}

TEST_F(GameTest, TheMemoryLimitOfALoadComesFromTheSettingsUnlessSetForTheRun)
{
    LoadBudget &budget = LoadBudget::instance();
    // The game is a temporary and is gone at the end of the statement; only what its construction
    // does to the shared budget matters here.
    makeGame();
    EXPECT_EQ(budget.limit(), LoadBudget::DEFAULT_LIMIT);
    {
        QSettings stored(QDir(settings.path()).filePath("Tarvane.ini"), QSettings::IniFormat);
        stored.setValue("memoryLimit", "256M");
    }
    makeGame();
    // "256M" is read in binary units: 256 << 20 = 268435456 bytes.
    EXPECT_EQ(budget.limit(), quint64(256) << 20);
    // A limit set for the run wins over the stored one, so the next game must leave it at 3 GiB.
    budget.setLimit(quint64(3) << 30);
    makeGame();
    EXPECT_EQ(budget.limit(), quint64(3) << 30);
    // Zero takes back the limit for the run, and the one from the settings shows again.
    budget.setLimit(0);
    EXPECT_EQ(budget.limit(), quint64(256) << 20);
    // The budget outlives this test, so the stored 256M must not stay as the default for later
    // ones.
    budget.setDefaultLimit(LoadBudget::DEFAULT_LIMIT);
}

TEST_F(GameTest, WorldTimeAdvancesWithoutARenderContext)
{
    auto game = makeGame();
    const double before = game->currentTime();
    game->update();
    game->update();
    // Two updates may fall within one step of the clock, so equal times are accepted.
    EXPECT_GE(game->currentTime(), before);
    // The render context was not initialized, so update must keep time without creating its
    // statistic.
    EXPECT_TRUE(game->renderContext()->stats().isEmpty());
}

TEST_F(GameTest, ReleaseOperationsAcceptNull)
{
    auto game = makeGame();
    MeshBuffer *buffer = nullptr;
    FrameStat *stat = nullptr;
    void *fence = nullptr;
    game->clearBuffer(buffer);
    game->clearMaterials(nullptr);
    game->clearStat(stat);
    game->clearFence(fence);
    game->drawBuiltinObject(nullptr, nullptr);
    EXPECT_EQ(buffer, nullptr);

    // A buffer that was never uploaded can be released without an OpenGL context, and the caller's
    // pointer is set to null.
    buffer = new MeshBuffer();
    game->clearBuffer(buffer);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(GameTest, OwnsTheCredentialStoreItIsGiven)
{
    auto *store = new MemoryCredentialStore();
    // QPointer turns null when the object is deleted, which shows that the game deleted the store.
    QPointer<MemoryCredentialStore> watch(store);
    {
        Game game(nullptr, nullptr, store);
        EXPECT_EQ(game.credentials(), store);
    }
    EXPECT_TRUE(watch.isNull());

    // Without arguments the game makes a store of its own, the one backed by the keychain.
    Game plain;
    EXPECT_NE(qobject_cast<KeychainCredentialStore *>(plain.credentials()), nullptr);
}

} // namespace
