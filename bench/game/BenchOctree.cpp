#include "core/math/Frustum.h"
#include "game/world/Actor.h"
#include "game/world/FrustumBoxTest.h"
#include "game/world/OctreeIndex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

// Finding the visible boxes among 5,000, 20,000 and 80,000 placed objects of a zone-sized world
// through the octree, against a flat scan that tests the same boxes, held in one array, against
// the same frustum with the same inline test (FrustumBoxTest) and flags. Both run in the same
// iterations: x_flat is the flat
// scan's time over the octree's (above 1 the octree is faster), flat_ms the scan's own time for
// all views. Before timing, both must find the same set of objects in every view.
namespace {

const int VIEW_COUNT = 16;
const float WORLD_SIZE = 4096.0f;

class PlacedActor : public Actor
{
public:
    explicit PlacedActor(const AABox &box) : Actor(Object, nullptr) { m_bounds = box; }
};

struct Scene
{
    std::vector<std::unique_ptr<PlacedActor>> actors;
    std::vector<AABox> boxes;
    std::unique_ptr<OctreeIndex> index;
    std::vector<Frustum> views;

    explicit Scene(int objectCount)
    {
        std::mt19937 random(20000);
        std::uniform_real_distribution<float> across(0.0f, WORLD_SIZE);
        std::uniform_real_distribution<float> height(0.0f, 400.0f);
        std::uniform_real_distribution<float> size(0.5f, 15.0f);
        AABox bounds(vec3(0, 0, 0), vec3(WORLD_SIZE, WORLD_SIZE, 400.0f));
        index.reset(new OctreeIndex(bounds, 8));
        for (int i = 0; i < objectCount; i++) {
            vec3 centre(across(random), across(random), height(random));
            vec3 half(size(random), size(random), size(random));
            actors.emplace_back(new PlacedActor(AABox(centre - half, centre + half)));
            boxes.push_back(actors.back()->boundsAA());
            index->add(actors.back().get());
        }
        // A player's views: from head height, turning round, seeing 1000 units far.
        for (int i = 0; i < VIEW_COUNT; i++) {
            float heading = float(i) * 6.2831853f / VIEW_COUNT;
            vec3 eye(across(random), across(random), 20.0f);
            Frustum view;
            view.setAspect(16.0f / 9.0f);
            view.setFarPlane(1000.0f);
            view.setEye(eye);
            view.setFocus(eye + vec3(std::cos(heading), std::sin(heading), 0.0f));
            view.setUp(vec3(0, 0, 1));
            view.update();
            views.push_back(view);
        }
    }
};

const Scene &scene(int objectCount)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> &s = scenes[objectCount];
    if (!s)
        s.reset(new Scene(objectCount));
    return *s;
}

void countVisible(Actor *, void *userData)
{
    ++*static_cast<long *>(userData);
}

void collect(Actor *actor, void *userData)
{
    static_cast<std::vector<const Actor *> *>(userData)->push_back(actor);
}

long flatScan(const Scene &s, const Frustum &view)
{
    const FrustumBoxTest test(view);
    long visible = 0;
    for (const AABox &box : s.boxes) {
        if (!test.outside(box))
            visible++;
    }
    return visible;
}

bool sameSets(const Scene &s)
{
    for (const Frustum &view : s.views) {
        std::vector<const Actor *> tree;
        s.index->findVisible(view, collect, &tree, true);
        std::vector<const Actor *> flat;
        for (size_t i = 0; i < s.boxes.size(); i++) {
            if (view.containsAABox(s.boxes[i]) != OUTSIDE)
                flat.push_back(s.actors[i].get());
        }
        std::sort(tree.begin(), tree.end());
        std::sort(flat.begin(), flat.end());
        if (tree != flat)
            return false;
    }
    return true;
}

void BM_OctreeAgainstFlatScan(benchmark::State &state)
{
    const Scene &s = scene(int(state.range(0)));
    if (!sameSets(s)) {
        state.SkipWithError("the octree and the flat scan found different objects");
        return;
    }
    using Clock = std::chrono::steady_clock;
    long treeVisible = 0;
    long flatVisible = 0;
    double treeSeconds = 0.0;
    double flatSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const Frustum &view : s.views)
            flatVisible += flatScan(s, view);
        benchmark::DoNotOptimize(flatVisible);
        const Clock::time_point scanned = Clock::now();
        for (const Frustum &view : s.views)
            s.index->findVisible(view, countVisible, &treeVisible, true);
        benchmark::DoNotOptimize(treeVisible);
        const Clock::time_point queried = Clock::now();
        const double seconds = std::chrono::duration<double>(queried - scanned).count();
        flatSeconds += std::chrono::duration<double>(scanned - start).count();
        treeSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    if (treeVisible != flatVisible) {
        state.SkipWithError("the octree and the flat scan counted different objects");
        return;
    }
    // One iteration looks through every view; the counts are per view.
    const double views = double(state.iterations()) * VIEW_COUNT;
    state.counters["objects"] = double(s.boxes.size());
    state.counters["visible"] = double(treeVisible) / views;
    state.counters["flat_ms"] = flatSeconds * 1e3 / double(state.iterations());
    state.counters["x_flat"] = flatSeconds / treeSeconds;
}
BENCHMARK(BM_OctreeAgainstFlatScan)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
