#include "GltfTestSupport.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/catalogue/SpawnInfo.h"
#include "export/GltfCharacterExporter.h"
#include "export/GltfFrame.h"
#include "export/GltfZoneExporter.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/model/CharacterModel.h"
#include "game/pack/GamePacks.h"
#include "game/zone/LightActor.h"
#include "game/zone/Zone.h"
#include "tests/support/ZoneRenderRig.h"
#include "tools/demo-world/DemoWorld.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <iostream>

namespace {

const int WIDTH = 640;
const int HEIGHT = 360;
// The picture is compared in cells of this many pixels a side.
const int CELL = 40;
// A pixel this dark on every channel shows the background, where nothing was drawn.
const int BACKGROUND = 12;
// Bounds of the comparison: the mean distance of the cells' mean colours (0 to 441, in
// 8-bit units), the share of cells whose background fraction differs by less than 0.3, and
// the share of cells whose mean colours lie within 24 units of each other. Exports drawn
// right come within 2 of the zone viewer's picture; drawn inside out, 80 and more.
const double MAX_DIFFERENCE = 10.0;
const double MIN_BACKGROUND_AGREEMENT = 0.95;
const double MIN_COLOUR_AGREEMENT = 0.95;
const double SAME_COLOUR = 24.0;

QJsonArray jsonVec(const vec3 &v)
{
    return QJsonArray{double(v.x), double(v.y), double(v.z)};
}

struct Comparison
{
    double difference = 0.0;
    double backgroundAgreement = 0.0;
    double colourAgreement = 0.0;
};

struct CellMean
{
    double r = 0.0, g = 0.0, b = 0.0;
    double background = 0.0;
};

CellMean cellMean(const QImage &image, int cx, int cy)
{
    CellMean m;
    int n = 0;
    for (int y = cy * CELL; y < std::min(image.height(), (cy + 1) * CELL); y++) {
        for (int x = cx * CELL; x < std::min(image.width(), (cx + 1) * CELL); x++) {
            const QRgb p = image.pixel(x, y);
            m.r += qRed(p);
            m.g += qGreen(p);
            m.b += qBlue(p);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < BACKGROUND)
                m.background += 1.0;
            n++;
        }
    }
    if (n > 0) {
        m.r /= n;
        m.g /= n;
        m.b /= n;
        m.background /= n;
    }
    return m;
}

// Colours are compared in the cells where either picture drew something, so that a lone
// figure counts as much as a full view; the background everywhere.
Comparison compare(const QImage &expected, const QImage &actual)
{
    Comparison c;
    const int columns = (WIDTH + CELL - 1) / CELL, rows = (HEIGHT + CELL - 1) / CELL;
    int backgroundSame = 0, colourSame = 0, drawn = 0;
    for (int cy = 0; cy < rows; cy++) {
        for (int cx = 0; cx < columns; cx++) {
            const CellMean a = cellMean(expected, cx, cy), b = cellMean(actual, cx, cy);
            backgroundSame += std::fabs(a.background - b.background) < 0.3 ? 1 : 0;
            if (a.background == 1.0 && b.background == 1.0)
                continue;
            const double distance = std::sqrt(
                (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
            c.difference += distance;
            colourSame += distance < SAME_COLOUR ? 1 : 0;
            drawn++;
        }
    }
    c.backgroundAgreement = backgroundSame / double(columns * rows);
    if (drawn > 0) {
        c.difference /= drawn;
        c.colourAgreement = colourSame / double(drawn);
    }
    return c;
}

// The demo world drawn by the zone viewer's renderer and, from the same camera, its exports
// drawn by three.js in headless Chromium. Set TARVANE_BROWSER_VIEW_DIR to a folder to keep
// the pictures and views there.
class BrowserViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        if (!rig.createContext(error))
            GTEST_SKIP() << "OpenGL tests skipped: " << error.toStdString();
        ASSERT_TRUE(rig.loadGame(demoWorldDir(), error)) << error.toStdString();
        game = rig.game();
        // The sky turns with the camera in its own way and fog has no counterpart in a plain
        // glTF viewer: both pictures show the zone against black.
        game->setFlag(ShowSky, false);
        game->setFlag(ShowFog, false);
    }

    void TearDown() override { rig.reset(); }

    // Enters the zone at its safe point and draws it in first person.
    QImage drawZone(const char *zoneName, float heading, float pitch)
    {
        Zone *zone = game->zone();
        if (!zone->load(demoWorldDir(), QString(zoneName)))
            return QImage();
        SpawnInfo info;
        info.name = "Player";
        info.state.position = zone->info().safePosition;
        info.race = 1;
        zone->actors()->spawnPlayer(info);
        zone->playerEntry();
        zone->player()->setHeading(heading);
        zone->camera()->setLookPitch(pitch);
        zone->camera()->setCameraDistance(0.0f);
        return rig.drawFrames(30, 20000);
    }

    // The camera of the last frame, converted as the export converts positions.
    QJsonObject camera() const
    {
        const Frustum &f = game->zone()->camera()->frustum();
        return QJsonObject{{"position", jsonVec(GltfFrame::position(f.eye()))},
                           {"target", jsonVec(GltfFrame::position(f.focus()))},
                           {"up", jsonVec(GltfFrame::position(f.up()))},
                           {"fov", double(f.fieldOfView())},
                           {"near", double(f.nearPlane())},
                           {"far", double(f.farPlane())}};
    }

    QString exportZone(const char *zoneName)
    {
        const QString path = out.filePath(QString::fromLatin1(zoneName) + ".glb");
        GltfZoneExporter exporter;
        if (!exporter.exportZone(demoWorldDir(), zoneName, path))
            ADD_FAILURE() << exporter.error().toStdString();
        return path;
    }

    // three.js's picture of the view, or a null image with the failure added.
    QImage drawInBrowser(const QString &name, QJsonObject view)
    {
        view["width"] = WIDTH;
        view["height"] = HEIGHT;
        const QString viewFile = out.filePath(name + ".json");
        QFile file(viewFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(view).toJson()) <= 0) {
            ADD_FAILURE() << "cannot write " << viewFile.toStdString();
            return QImage();
        }
        file.close();
        const QString dir = qEnvironmentVariable("TARVANE_BROWSER_VIEW_DIR");
        if (!dir.isEmpty())
            QFile::copy(viewFile, QDir(dir).filePath(name + ".json"));
        const QString picture = out.filePath(name + "-browser.png");
        QProcess node;
        node.start(QStringLiteral(TARVANE_NODE),
                   {QStringLiteral(TARVANE_BROWSER_RENDER_SCRIPT), QStringLiteral(TARVANE_CHROMIUM),
                    viewFile, picture});
        if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit ||
            node.exitCode() != 0) {
            ADD_FAILURE() << "the browser did not draw " << name.toStdString() << ": "
                          << node.readAllStandardError().toStdString();
            return QImage();
        }
        keep(name + "-browser.png", QImage(picture));
        return QImage(picture).convertToFormat(QImage::Format_RGB32);
    }

    static void keep(const QString &name, const QImage &image)
    {
        const QString dir = qEnvironmentVariable("TARVANE_BROWSER_VIEW_DIR");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(name));
    }

    testing::AssertionResult looksAlike(const QString &name, const QImage &expected,
                                        const QImage &actual)
    {
        if (expected.isNull() || actual.isNull())
            return testing::AssertionFailure() << name.toStdString() << ": no picture";
        keep(name + "-viewer.png", expected);
        const Comparison c = compare(expected.convertToFormat(QImage::Format_RGB32), actual);
        std::cout << name.toStdString() << ": difference " << c.difference
                  << ", background agreement " << c.backgroundAgreement << ", colour agreement "
                  << c.colourAgreement << std::endl;
        if (c.difference <= MAX_DIFFERENCE && c.backgroundAgreement >= MIN_BACKGROUND_AGREEMENT &&
            c.colourAgreement >= MIN_COLOUR_AGREEMENT)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << name.toStdString() << ": difference " << c.difference << " (at most "
               << MAX_DIFFERENCE << "), background agreement " << c.backgroundAgreement
               << " (at least " << MIN_BACKGROUND_AGREEMENT << "), colour agreement "
               << c.colourAgreement << " (at least " << MIN_COLOUR_AGREEMENT << ")";
    }

    QTemporaryDir out;
    ZoneRenderRig rig{WIDTH, HEIGHT};
    Game *game = nullptr;
};

TEST_F(BrowserViewTest, TheCaveLooksAsInTheZoneViewer)
{
    const QImage viewer = drawZone(DemoWorld::CAVE, 0.0f, -5.0f);
    const QJsonObject view{
        {"camera", camera()},
        {"unlit", true},
        {"lights", false},
        {"models", QJsonArray{QJsonObject{{"file", exportZone(DemoWorld::CAVE)}}}}};
    EXPECT_TRUE(looksAlike("cave", viewer, drawInBrowser("cave", view)));
}

// The valley with a villager facing the camera, at the frame of its animation that the
// zone viewer drew; with the zone hidden, the villager alone.
TEST_F(BrowserViewTest, TheValleyAndAVillagerLookAsInTheZoneViewer)
{
    const float heading = 135.0f;
    Zone *zone = game->zone();
    ASSERT_TRUE(zone->load(demoWorldDir(), QString(DemoWorld::VALLEY)));
    const vec3 safe = zone->info().safePosition;
    const float a = heading * float(M_PI) / 180.0f;
    SpawnInfo info;
    info.name = "Villager";
    info.size = 6.0f;
    info.spawnID = 3;
    info.spawnType = 1;
    info.race = 1;
    info.state.position = vec3(safe.x + std::cos(a) * 14.0f, safe.y + std::sin(a) * 14.0f, 4.0f);
    info.state.heading = heading + 180.0f;
    CharacterActor *villager = zone->actors()->createActor(info);
    ASSERT_NE(villager, nullptr);
    const QString valley = exportZone(DemoWorld::VALLEY);

    for (const bool alone : {false, true}) {
        game->setFlag(ShowTerrain, !alone);
        game->setFlag(ShowObjects, !alone);
        const QImage viewer = drawZone(DemoWorld::VALLEY, heading, -8.0f);
        ASSERT_NE(villager->model(), nullptr);
        ASSERT_NE(villager->animation(), nullptr);

        QString code;
        for (const char *candidate : {"HUM", "ELF"}) {
            if (game->packs()->findCharacter(candidate) == villager->model())
                code = candidate;
        }
        ASSERT_FALSE(code.isEmpty());
        QString animation;
        const QMap<QString, Animation *> animations = villager->model()->skeleton()->animations();
        for (auto it = animations.constBegin(); it != animations.constEnd(); ++it) {
            if (it.value() == villager->animation())
                animation = it.key();
        }
        ASSERT_FALSE(animation.isEmpty());
        const double frame = villager->animation()->frameAtTime(villager->animTime());

        const QString character = out.filePath(code + ".glb");
        GltfCharacterExporter exporter;
        ASSERT_TRUE(
            exporter.exportModel(QDir(demoWorldDir()).filePath("global_chr.s3d"), code, character))
            << exporter.error().toStdString();
        const QJsonObject place{{"position", jsonVec(GltfFrame::position(villager->location()))},
                                {"heading", double(villager->heading())},
                                {"scale", double(villager->scale())}};
        const QJsonObject pose{{"name", animation}, {"time", frame / Animation::FRAMES_PER_SECOND}};
        QJsonArray models{QJsonObject{{"file", character}, {"place", place}, {"animation", pose}}};
        if (!alone)
            models.append(QJsonObject{{"file", valley}});
        const QJsonObject view{
            {"camera", camera()}, {"unlit", true}, {"lights", false}, {"models", models}};
        const QString name = alone ? "villager" : "valley";
        EXPECT_TRUE(looksAlike(name, viewer, drawInBrowser(name, view)));
    }
}

double meanBrightness(const QImage &image)
{
    double sum = 0.0;
    for (int y = 0; y < image.height(); y++) {
        for (int x = 0; x < image.width(); x++)
            sum += qGray(image.pixel(x, y));
    }
    return sum / (double(image.width()) * image.height());
}

// In the dark, with the file's own lights and physical falloff, the ground around a lamp is
// lit: the intensity that follows from its colour and radius reaches the ground.
TEST_F(BrowserViewTest, ALampLightsTheGroundAroundIt)
{
    Zone *zone = game->zone();
    ASSERT_TRUE(zone->load(demoWorldDir(), QString(DemoWorld::VALLEY)));
    ASSERT_FALSE(zone->lights().isEmpty());
    const Sphere &lamp = zone->lights().first()->params().bounds;
    // From above and to the side, looking down at the foot of the lamp.
    const vec3 eye = lamp.pos + vec3(lamp.radius * 0.4f, 0.0f, lamp.radius * 0.4f);
    const vec3 target = lamp.pos - vec3(0.0f, 0.0f, 4.0f);
    QJsonObject camera{{"position", jsonVec(GltfFrame::position(eye))},
                       {"target", jsonVec(GltfFrame::position(target))},
                       {"up", jsonVec(GltfFrame::position(vec3(0.0f, 0.0f, 1.0f)))},
                       {"fov", 60.0},
                       {"near", 0.1},
                       {"far", 1000.0}};
    const QJsonArray models{QJsonObject{{"file", exportZone(DemoWorld::VALLEY)}}};
    const QImage lit = drawInBrowser(
        "lamp", QJsonObject{{"camera", camera}, {"lights", true}, {"models", models}});
    const QImage dark = drawInBrowser(
        "lamp-off", QJsonObject{{"camera", camera}, {"lights", false}, {"models", models}});
    ASSERT_FALSE(lit.isNull() || dark.isNull());
    std::cout << "lamp: mean brightness " << meanBrightness(lit) << " lit, " << meanBrightness(dark)
              << " unlit" << std::endl;
    EXPECT_GT(meanBrightness(lit), 40.0);
    EXPECT_LT(meanBrightness(dark), 5.0);
}

} // namespace
