/*
 * Starts the viewer from command lines as a user would give them and checks the exit code, the
 * message, the picture and the state of the game. start() parses the arguments, connects to the
 * finished signal and sets the run going; waitForFinish() then polls until the signal has stored
 * an exit code. The demo world is shared through static members, while the game and the window are
 * built anew by SetUp. The last test does without the fixture and drives a ViewportScreenshot
 * directly with content that never becomes ready.
 */
#include "ui/zone/ZoneViewerStart.h"
#include "UiTestSupport.h"
#include "core/cli/CommandLine.h"
#include "game/actors/CharacterActor.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "tests/support/WaitUntil.h"
#include "tools/demo-world/DemoWorld.h"
#include "ui/scene/SceneViewport.h"
#include "ui/scene/ViewportScreenshot.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerOptions.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The demo world once for every test of the file: writing it takes a while.
class ZoneViewerStartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_assets = new QTemporaryDir();
        DemoWorld world(s_assets->path());
        // The result is kept rather than asserted here, so that SetUp can fail every test of the
        // suite that needs the world.
        s_written = world.write();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory with the demo world from the disk.
        delete s_assets;
        s_assets = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_written);
        ASSERT_TRUE(m_out.isValid());
        m_game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        m_window = std::make_unique<ZoneViewerWindow>(m_game.get());
    }
    void TearDown() override
    {
        // The reverse of the order of creation: the start was given a plain pointer to the window,
        // and the window one to the game.
        m_start.reset();
        m_window.reset();
        m_game.reset();
    }

    // Parses the arguments as the program does and starts; false for a bad command line.
    bool start(const QStringList &arguments)
    {
        CommandLine line(ZoneViewerOptions::PROGRAM, "test");
        ZoneViewerOptions options;
        // QCommandLineParser-style argument lists begin with the program's name, so it is put in
        // front of the test's own arguments.
        if (!options.parse(QStringList(ZoneViewerOptions::PROGRAM) + arguments, line))
            return false;
        m_start = std::make_unique<ZoneViewerStart>(m_window.get(), options);
        // Connected before start(), so that a run refused within that call still delivers its code
        // and message.
        QObject::connect(m_start.get(), &ZoneViewerStart::finished,
                         [this](int code, const QString &message) {
                             m_exitCode = code;
                             m_message = message;
                         });
        m_start->start();
        return true;
    }
    // The screenshot gives up on its own after its bound; this only keeps a broken run finite.
    bool waitForFinish()
    {
        // -1 means that no result has arrived. A test that starts more than once has to set it
        // back, or the code of the previous run would end this wait at once.
        return waitUntil([this] { return m_exitCode >= 0; }, WAIT_LIMIT_MS);
    }

    static constexpr int WAIT_LIMIT_MS = ViewportScreenshot::DEFAULT_TIMEOUT_MS + 30000;

    static QTemporaryDir *s_assets;
    static bool s_written;
    QTemporaryDir m_out;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<ZoneViewerWindow> m_window;
    std::unique_ptr<ZoneViewerStart> m_start;
    int m_exitCode = -1;
    QString m_message;
};

QTemporaryDir *ZoneViewerStartTest::s_assets = nullptr;
bool ZoneViewerStartTest::s_written = false;

// First person draws no player model, so nothing waits for one; behind the player it is
// drawn and waited for. Every zone of the demo world, both ways.
TEST_F(ZoneViewerStartTest, ScreenshotOfEveryDemoZoneInBothViews)
{
    for (const char *zone : {DemoWorld::VALLEY, DemoWorld::CAVE}) {
        for (const bool third : {false, true}) {
            SCOPED_TRACE(std::string(zone) + (third ? " behind the player" : " first person"));
            // The framework has already run SetUp once and will run TearDown after the body, so
            // calling them in this order keeps the pairs balanced and gives each pass a new game
            // and window. m_out is left alone, so its directory outlives the passes.
            TearDown();
            SetUp();
            m_exitCode = -1;
            // The bool is written as 0 or 1, so the two views of a zone go to different files and
            // a picture left by one pass cannot satisfy the next.
            const QString file = m_out.filePath(QString("%1-%2.png").arg(zone).arg(third));
            QStringList arguments = {"--assets", s_assets->path(), "--zone",       zone,
                                     "--size",   "320x240",        "--screenshot", file};
            if (third)
                arguments.append("--third-person");
            QElapsedTimer took;
            took.start();
            ASSERT_TRUE(start(arguments));
            ASSERT_TRUE(waitForFinish());
            ASSERT_EQ(m_exitCode, 0) << m_message.toStdString();
            // A picture that arrives only after a long wait fails here even with exit code 0; the
            // limit is a quarter of the time the screenshot may take.
            EXPECT_LT(took.elapsed(), ViewportScreenshot::DEFAULT_TIMEOUT_MS / 4);
            const QImage image(file);
            ASSERT_FALSE(image.isNull());
            // A flat, empty frame would also be a valid image, so several distinct colours are
            // asked for.
            EXPECT_GT(coarseColourCount(image), 5);
            EXPECT_EQ(m_game->zone()->camera()->cameraDistance(),
                      third ? ZoneScene::THIRD_PERSON_DISTANCE : 0.0f);
        }
    }
}

TEST_F(ZoneViewerStartTest, ScreenshotOfTheValleyFromBehindThePlayer)
{
    // Read before the run, to show afterwards that --assets did not overwrite the stored
    // directory.
    const QString stored = m_game->settings()->value("assetPath").toString();
    const QString file = m_out.filePath("valley.png");
    ASSERT_TRUE(start({"--assets", s_assets->path(), "--zone", DemoWorld::VALLEY, "--third-person",
                       "--size", "320x240", "--screenshot", file}));
    ASSERT_TRUE(waitForFinish());
    ASSERT_EQ(m_exitCode, 0) << m_message.toStdString();
    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), m_window->viewport()->size());
    EXPECT_GT(coarseColourCount(image), 20);

    Zone *zone = m_game->zone();
    EXPECT_EQ(zone->info().shortName, QString(DemoWorld::VALLEY));
    EXPECT_EQ(zone->camera()->cameraDistance(), ZoneScene::THIRD_PERSON_DISTANCE);
    // The asset directory served this run only.
    EXPECT_EQ(m_game->assetPath(), s_assets->path());
    EXPECT_EQ(m_game->settings()->value("assetPath").toString(), stored);
}

TEST_F(ZoneViewerStartTest, PositionPutsThePlayerThere)
{
    ASSERT_TRUE(start(
        {"--assets", s_assets->path(), "--zone", DemoWorld::VALLEY, "--position", "12.5,-20,30"}));
    CharacterActor *player = m_game->zone()->player();
    // Each poll renders a frame itself, so progress does not hang on the window being repainted.
    // Only x and y are compared, within 0.01: at the requested y of -20, p.y + 20 is 0.
    EXPECT_TRUE(waitUntil([&] {
        m_window->viewport()->renderNow();
        const vec3 p = player->location();
        return std::fabs(p.x - 12.5f) < 0.01f && std::fabs(p.y + 20.0f) < 0.01f;
    })) << player->location().x
        << ", " << player->location().y;
    // First person unless asked otherwise.
    EXPECT_EQ(m_game->zone()->camera()->cameraDistance(), 0.0f);
}

TEST_F(ZoneViewerStartTest, ScreenshotFailuresNameTheCulprit)
{
    QTemporaryDir empty;
    // The first case has a valid zone name and an empty directory, the second a good directory and
    // no zone. The message must contain the zone's name in the one and the missing option in the
    // other.
    const struct
    {
        QStringList arguments;
        const char *named;
    } cases[] = {
        // The catalogue knows the zone, but its archive is not in the directory.
        {{"--assets", empty.path(), "--zone", DemoWorld::VALLEY}, DemoWorld::VALLEY},
        {{"--assets", s_assets->path()}, "--zone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        TearDown();
        SetUp();
        m_exitCode = -1;
        ASSERT_TRUE(start(c.arguments + QStringList{"--screenshot", m_out.filePath("x.png")}));
        ASSERT_TRUE(waitForFinish());
        EXPECT_EQ(m_exitCode, 1);
        EXPECT_FALSE(m_message.contains('\n'));
        EXPECT_TRUE(m_message.contains(c.named)) << m_message.toStdString();
        EXPECT_FALSE(QFile::exists(m_out.filePath("x.png")));
    }
}

// A picture that cannot be written is refused at once, before anything is loaded.
TEST_F(ZoneViewerStartTest, AnUnwritableScreenshotIsRefusedBeforeLoading)
{
    // The paths are worked out once, before the loop. They stay valid because SetUp does not
    // replace m_out.
    const struct
    {
        QString file;
        const char *named;
    } cases[] = {
        {m_out.filePath("no-such-folder/x.png"), "no folder"},
        {m_out.path(), "is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        TearDown();
        SetUp();
        m_exitCode = -1;
        ASSERT_TRUE(start(
            {"--assets", s_assets->path(), "--zone", DemoWorld::VALLEY, "--screenshot", c.file}));
        // Checked before the wait lets events run, so a window shown by start() itself would be
        // noticed.
        EXPECT_FALSE(m_window->isVisible());
        ASSERT_TRUE(waitForFinish());
        EXPECT_EQ(m_exitCode, 1);
        EXPECT_FALSE(m_message.contains('\n'));
        EXPECT_TRUE(m_message.contains(c.named)) << m_message.toStdString();
        EXPECT_TRUE(m_message.contains(c.file)) << m_message.toStdString();
        EXPECT_FALSE(m_game->zone()->isLoaded());
        EXPECT_FALSE(m_window->isVisible());
    }
}

TEST(ViewportScreenshotTest, GivesUpAfterItsBoundNamingWhatIsMissing)
{
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    ZoneViewerWindow window(&game);
    window.resize(160, 120);
    const QString why = showWithGL(&window, window.viewport());
    // Without a usable GL context there is nothing to test, so the test is skipped rather than
    // failed.
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir out;
    // The callback names the same missing content at every call, so the screenshot can end only by
    // its bound of 200 ms.
    ViewportScreenshot shot(
        window.viewport(), out.filePath("never.png"), [] { return QString("the terrain"); }, 200);
    int code = -1;
    QString message;
    QObject::connect(&shot, &ViewportScreenshot::finished, [&](int c, const QString &m) {
        code = c;
        message = m;
    });
    // Direct connections run in the order they were made, so code and message are already set when
    // this spy records the signal.
    QSignalSpy finished(&shot, &ViewportScreenshot::finished);
    shot.start();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(message.contains("the terrain")) << message.toStdString();
    EXPECT_FALSE(QFile::exists(out.filePath("never.png")));
}

} // namespace
