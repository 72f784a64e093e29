/*
 * Runs the stress world generator as a separate process, checks what it prints and writes, and
 * loads the generated zone with the game code. The fixture generates one world into a temporary
 * directory that its tests share, while each test gets a fresh Game pointed at that directory. The
 * option test starts the program once per argument list and looks at exit code, error text and
 * leftover files. The size test starts no process and compares the numbers from
 * StressWorld::sizeAt directly.
 */
#include "IsolatedSettings.h"

#include "core/animation/Skeleton.h"
#include "core/catalogue/ZoneInfo.h"
#include "core/pfs/PFSArchive.h"
#include "game/actors/ZoneActors.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/ObjectPack.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/MeshData.h"
#include "tools/demo-world/DemoWorld.h"
#include "tools/stress-world/StressWorld.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ProgramRun
{
    // Stays -1 when the program fails to start, crashes or runs too long, so it can match neither
    // the 0 nor the 2 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARVANE_STRESS_WORLD_BINARY), arguments);
    ProgramRun run;
    // The limit is in milliseconds, so two minutes. On this early return the output is not
    // collected, and the QProcess destructor kills a program that is still running.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Matches suffixes case-sensitively and adds one per matching suffix, not per file: a.bmp would
// count twice for {".bmp", "bmp"}, so the suffixes passed must not overlap.
int countFiles(const QString &archive, const QStringList &suffixes)
{
    PFSArchive pfs(archive);
    int count = 0;
    for (const QString &name : pfs.files()) {
        for (const QString &suffix : suffixes)
            count += name.endsWith(suffix) ? 1 : 0;
    }
    return count;
}

// The program at scale 1, run once for the suite.
class StressWorldTest : public testing::Test
{
protected:
    // Only stores the result. SetUp checks the exit code, so a failed run is reported by each test
    // along with the program's error text.
    static void SetUpTestSuite()
    {
        assets = new QTemporaryDir();
        run = new ProgramRun(runProgram({assets->path()}));
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir below also removes the generated files, so no test may use
        // them after this point.
        delete run;
        run = nullptr;
        delete assets;
        assets = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on with a null game
        // or a half-written world.
        ASSERT_EQ(run->exitCode, 0) << run->err.toStdString();
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        game->setAssetPath(assets->path());
    }

    QString path(const QString &file) const { return QDir(assets->path()).filePath(file); }

    // Static because gtest builds a new fixture object for each test, while the generated world
    // has to outlive them all.
    static QTemporaryDir *assets;
    static ProgramRun *run;
    // Declared before game, so it is constructed first and destroyed after it.
    IsolatedSettings settings;
    std::unique_ptr<Game> game;
};

QTemporaryDir *StressWorldTest::assets = nullptr;
ProgramRun *StressWorldTest::run = nullptr;

TEST_F(StressWorldTest, PrintsACataloguedZoneThatIsNotADemoZoneLast)
{
    // Without the trim, the final line break would make the last element an empty string instead
    // of the zone name. The second trim removes a carriage return that splitting at '\n' leaves
    // behind.
    const QStringList lines = run->out.trimmed().split('\n');
    const QString name = lines.last().trimmed();
    EXPECT_EQ(name, StressWorld::zoneName());
    ZoneInfo info;
    EXPECT_TRUE(info.findByName(name));
    EXPECT_NE(name, DemoWorld::VALLEY);
    EXPECT_NE(name, DemoWorld::CAVE);
    for (const char *shared : {"global_chr.s3d", "gequip.s3d", "sky.s3d", "capsule.stl"})
        EXPECT_TRUE(QFile::exists(path(shared))) << shared;
}

TEST_F(StressWorldTest, TheZoneLoadsAtTheSizeOfTheLargestRealZones)
{
    Zone *zone = game->zone();
    ASSERT_TRUE(zone->load(assets->path(), StressWorld::zoneName()));
    ZoneTerrain *terrain = zone->terrain();
    ASSERT_GE(terrain->regionCount(), 4000u);
    int listed = 0;
    // Region numbers run from 1 to regionCount() inclusive. 0 lies outside that range, which is
    // why the safe position below must not map to it.
    for (unsigned r = 1; r <= terrain->regionCount(); r++) {
        ASSERT_NE(terrain->regionActor(r), nullptr) << "region " << r;
        listed += terrain->regionActor(r)->nearbyRegions().isEmpty() ? 0 : 1;
    }
    // Holds only if no region has an empty list of nearby regions. Counting first gives one
    // failure with the total instead of thousands.
    EXPECT_EQ(listed, int(terrain->regionCount()));
    EXPECT_NE(terrain->findRegionID(zone->info().safePosition), 0u);
    EXPECT_GE(terrain->palette()->materialSlots().size(), 200);

    ObjectPack *pack = zone->objects()->pack();
    EXPECT_EQ(pack->models().size(), 200);
    const QVector<ObjectActor *> &objects = zone->objects()->objects();
    ASSERT_GE(objects.size(), 3000);
    // Baked colours, one per vertex of the object's model, ready before the first frame.
    for (const ObjectActor *object : objects)
        ASSERT_EQ(object->colorSegment().count, object->mesh()->data()->vertexSegment.count);
    EXPECT_GE(zone->lights().size(), 100);
    EXPECT_EQ(zone->soundTriggers().size(), 50);

    QList<CharacterPack *> characters = zone->actors()->characterPacks();
    ASSERT_EQ(characters.size(), 1);
    const QMap<QString, CharacterModel *> models = characters[0]->models();
    EXPECT_EQ(models.size(), 40);
    for (const CharacterModel *model : models) {
        ASSERT_NE(model->skeleton(), nullptr);
        EXPECT_GE(model->skeleton()->animations().size(), 30);
    }
}

TEST_F(StressWorldTest, TexturesComeInThreeFormatsAndMaterialsShareThem)
{
    const QString zone = StressWorld::zoneName();
    const int zoneBmp = countFiles(path(zone + ".s3d"), {".bmp"});
    const int zoneDds = countFiles(path(zone + ".s3d"), {".dds"});
    const int objectBmp = countFiles(path(zone + "_obj.s3d"), {".bmp"});
    const int objectDds = countFiles(path(zone + "_obj.s3d"), {".dds"});
    // Fixes only the sum over both archives, not how it is split. The four checks after it demand
    // each kind in each archive, so 400 .bmp files in one archive would pass here and fail there.
    EXPECT_EQ(zoneBmp + zoneDds + objectBmp + objectDds, 400);
    EXPECT_GT(zoneBmp, 0);
    EXPECT_GT(zoneDds, 0);
    EXPECT_GT(objectBmp, 0);
    EXPECT_GT(objectDds, 0);
}

TEST(StressWorldOptionsTest, HelpExplainsAndBadArgumentsGiveUsage)
{
    const ProgramRun help = runProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--scale")) << help.out.toStdString();
    QTemporaryDir dir;
    const struct
    {
        QStringList arguments;
        // A fragment searched for in the error text, so the later --scale cases need only the part
        // that changes.
        const char *reason;
    } bad[] = {{{}, "give exactly one DIR"},
               {{"--bogus", dir.path()}, "bogus"},
               {{"--scale", "0", dir.path()}, "--scale takes a whole number from 1 to 16, not '0'"},
               {{"--scale", "17", dir.path()}, "not '17'"},
               {{"--scale", "x", dir.path()}, "not 'x'"},
               {{dir.path(), dir.path()}, "give exactly one DIR"}};
    for (const auto &c : bad) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("tarvane-stress-world: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        // The cases share this directory, so it must still be empty after each run: a rejected
        // command line may not leave any file behind, even when it names a valid directory.
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(StressWorldSizeTest, RegionsObjectsAndLightsGrowWithTheScale)
{
    const StressWorld::Size one = StressWorld::sizeAt(1);
    // 16 is the largest scale the program accepts. There the 16-bit limit leaves at most 65535 /
    // 16, or 4095 whole cells, at scale 1.
    for (int scale : {2, 4, 16}) {
        SCOPED_TRACE(scale);
        const StressWorld::Size size = StressWorld::sizeAt(scale);
        EXPECT_EQ(size.cellsX * size.cellsY, scale * one.cellsX * one.cellsY);
        // Region numbers are 16 bits wide in the files.
        EXPECT_LE(size.cellsX * size.cellsY, 65535);
        EXPECT_EQ(size.objects, scale * one.objects);
        EXPECT_EQ(size.lights, scale * one.lights);
        // Models and characters keep their number at every scale: a larger world places more
        // objects of the same models.
        EXPECT_EQ(size.models, one.models);
        EXPECT_EQ(size.characters, one.characters);
    }
}

} // namespace
