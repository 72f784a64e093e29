#include "core/math/Frustum.h"
#include "game/world/Actor.h"
#include "game/world/OctreeIndex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Finding the visible boxes among 20,000 placed objects of a zone-sized world through the
// octree, against testing every box against the frustum.
namespace {

const int OBJECT_COUNT = 20000;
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
    std::unique_ptr<OctreeIndex> index;
    std::vector<Frustum> views;

    Scene()
    {
        std::mt19937 random(20000);
        std::uniform_real_distribution<float> across(0.0f, WORLD_SIZE);
        std::uniform_real_distribution<float> height(0.0f, 400.0f);
        std::uniform_real_distribution<float> size(0.5f, 15.0f);
        AABox bounds(vec3(0, 0, 0), vec3(WORLD_SIZE, WORLD_SIZE, 400.0f));
        index.reset(new OctreeIndex(bounds, 8));
        for (int i = 0; i < OBJECT_COUNT; i++) {
            vec3 centre(across(random), across(random), height(random));
            vec3 half(size(random), size(random), size(random));
            actors.emplace_back(new PlacedActor(AABox(centre - half, centre + half)));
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

const Scene &scene()
{
    static const Scene instance;
    return instance;
}

void countVisible(Actor *, void *userData)
{
    ++*static_cast<long *>(userData);
}

// One iteration looks through every view; the counters are per view.
void reportPerView(benchmark::State &state, long visible)
{
    double views = double(state.iterations()) * VIEW_COUNT;
    state.counters["visible"] = benchmark::Counter(double(visible) / views);
    state.counters["views"] = benchmark::Counter(views, benchmark::Counter::kIsRate);
}

void BM_OctreeFindVisible(benchmark::State &state)
{
    const Scene &s = scene();
    long visible = 0;
    for (auto _ : state) {
        for (const Frustum &view : s.views)
            s.index->findVisible(view, countVisible, &visible, true);
    }
    reportPerView(state, visible);
}
BENCHMARK(BM_OctreeFindVisible);

void BM_TestEveryBox(benchmark::State &state)
{
    const Scene &s = scene();
    long visible = 0;
    for (auto _ : state) {
        for (const Frustum &view : s.views) {
            for (const auto &actor : s.actors) {
                if (view.containsAABox(actor->boundsAA()) != OUTSIDE)
                    visible++;
            }
        }
    }
    reportPerView(state, visible);
}
BENCHMARK(BM_TestEveryBox);

} // namespace

BENCHMARK_MAIN();
