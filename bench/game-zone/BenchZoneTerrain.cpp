/*
 * Times three operations on a generated strip of floor regions: loading the zone, finding the
 * regions a camera can see, and finding those a sphere touches. The archive is written when the
 * world is constructed, outside the timed loops. The two query benchmarks load it once and then
 * move their query point along the strip, while the load benchmark loads and unloads in every
 * iteration.
 */
#include "core/math/Frustum.h"
#include "core/math/Sphere.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const unsigned REGION_COUNT = 2000;
const float REGION_WIDTH = 10.0f;
// Each region sees this many neighbours on either side.
const int NEARBY = 25;

// A zone of floor squares side by side along x, with its game, written once.
class StripWorld
{
public:
    // A failed write is not reported here but remembered, and load() then returns false. Region
    // numbers are stored in 16 bits, so count must not exceed 65535.
    explicit StripWorld(unsigned count = REGION_COUNT)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        ZoneArchiveWriter writer("benchzone");
        for (unsigned r = 1; r <= count; r++) {
            const float x = (r - 1) * REGION_WIDTH;
            ZoneArchiveWriter::Region region =
                ZoneArchiveWriter::floorRegion(x, 0, x + REGION_WIDTH, REGION_WIDTH, 0);
            for (int n = int(r) - NEARBY; n <= int(r) + NEARBY; n++) {
                if (n >= 1 && n <= int(count))
                    region.visibleRegions.append(quint16(n));
            }
            writer.addRegion(region);
        }
        writer.setRegionTree(ZoneArchiveWriter::stripTree(count, 0, REGION_WIDTH));
        m_written = writer.writeFile(m_assets.path());
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
    }

    bool load() { return m_written && game->zone()->load(m_assets.path(), QString("benchzone")); }

    std::unique_ptr<Game> game;

private:
    QTemporaryDir m_settings;
    QTemporaryDir m_assets;
    bool m_written = false;
};

// Looks along +x from the middle of the 10-wide strip. The far plane at 200 reaches 20 regions
// ahead, fewer than the 25 neighbours each region lists. update() comes last, after all the values
// are set.
Frustum frustumAt(float x)
{
    Frustum frustum;
    frustum.setEye(vec3(x, 5, 2));
    frustum.setFocus(vec3(x + 1, 5, 2));
    frustum.setUp(vec3(0, 0, 1));
    frustum.setFarPlane(200);
    frustum.update();
    return frustum;
}

// Loading grows linearly when the time per region stays the same from 2,000 to 32,000.
void BM_LoadZone(benchmark::State &state)
{
    const unsigned count = unsigned(state.range(0));
    StripWorld world(count);
    for (auto _ : state) {
        if (!world.load()) {
            state.SkipWithError("the zone did not load");
            return;
        }
        // Unloading is timed too, and lets the next iteration start without a loaded zone.
        world.game->zone()->unload();
    }
    state.counters["regions"] = count;
    // Rate and invert together give elapsed time divided by regions loaded: 2 seconds for 100
    // loads of 2000 regions is 10 microseconds per region.
    state.counters["per_region"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadZone)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_VisibleRegions(benchmark::State &state)
{
    StripWorld world;
    if (!world.load()) {
        state.SkipWithError("the zone did not load");
        return;
    }
    ZoneTerrain *terrain = world.game->zone()->terrain();
    const float length = REGION_COUNT * REGION_WIDTH;
    float x = 0;
    int visible = 0;
    for (auto _ : state) {
        terrain->resetVisible();
        terrain->showVisibleRegions(frustumAt(x));
        visible = terrain->visibleRegions().size();
        benchmark::DoNotOptimize(visible);
        // A step shorter than a region and not a divisor of its width varies the position within
        // the regions. It wraps after about 2740 iterations.
        x += 7.3f;
        if (x >= length)
            x -= length;
    }
    // The count from the last position only, not an average.
    state.counters["visible"] = visible;
}
BENCHMARK(BM_VisibleRegions);

void BM_FindRegions(benchmark::State &state)
{
    StripWorld world;
    if (!world.load()) {
        state.SkipWithError("the zone did not load");
        return;
    }
    ZoneTerrain *terrain = world.game->zone()->terrain();
    const float length = REGION_COUNT * REGION_WIDTH;
    // Ample room: a sphere of radius 3 on the centre line spans 6 units of x, so it reaches into
    // two 10-wide squares at most.
    unsigned out[128];
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain->findRegions(Sphere(vec3(x, 5, 0), 3.0f), out, 128));
        x += 7.3f;
        if (x >= length)
            x -= length;
    }
}
BENCHMARK(BM_FindRegions);

} // namespace

BENCHMARK_MAIN();
