/*
 * Measures what evaluating the animations of a crowd costs per frame, in time and in heap
 * allocations. The C allocation functions are replaced by versions that bump a shared counter and
 * forward to glibc. The benchmark builds its characters before timing, then in each iteration
 * evaluates every character's animation once and takes the counter's growth over that inner loop.
 * The counter covers the whole process, so allocations of any other thread in that window would be
 * counted too.
 */
#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

// Every heap allocation of the process goes through these, operator new included, so the
// count shows what the animation code allocates per call.
extern "C" {
// The allocator's own entry points in glibc. Forwarding to malloc itself would recurse into the
// replacements below. free is not replaced, as the blocks still come from glibc.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {

// Relaxed increments are enough, since the number orders no other memory access.
std::atomic<long> allocationCount{0};

} // namespace

extern "C" void *malloc(size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

namespace {

const int NODE_COUNT = 60;
const int FRAME_COUNT = 30;
const int CHARACTER_COUNT = 100;

// One character: its own skeleton, a walking animation and the pre-sized output.
struct Character
{
    // The tracks are built from pointers into this vector, so it must not be resized once they
    // exist. Declared before the skeleton, it is also destroyed after it.
    std::vector<BoneTransform> frames;
    std::unique_ptr<Skeleton> skeleton;
    Animation *animation = nullptr;
    QVector<BoneTransform> transforms;
    double timeOffset = 0.0;
};

std::unique_ptr<Character> makeCharacter(std::mt19937 &random)
{
    std::uniform_real_distribution<float> angle(-30.0f, 30.0f);
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    auto character = std::make_unique<Character>();
    // Frames are stored node by node: node i starts at i * FRAME_COUNT, so node 2 starts at 60.
    character->frames.reserve(NODE_COUNT * FRAME_COUNT);
    for (int i = 0; i < NODE_COUNT * FRAME_COUNT; i++) {
        character->frames.emplace_back(
            vec3(offset(random), offset(random), offset(random)),
            vec4::quatFromEuler(vec3(angle(random), angle(random), angle(random))));
    }
    // A spine of 12 nodes with limbs of up to 8 nodes hanging off it.
    QVector<SkeletonNode> nodes(NODE_COUNT);
    // Nodes 1 to 11 form a chain. After that a limb starts wherever i % 8 is 4: node 12 hangs off
    // 0, 20 off 8, 28 off 4, and the nodes in between continue their limb. A parent's index is
    // always lower than its child's.
    for (int i = 1; i < NODE_COUNT; i++) {
        int parent = i < 12 ? i - 1 : (i % 8 == 4 ? (i % 12) : i - 1);
        nodes[parent].children.append(quint32(i));
    }
    QVector<BoneTrack> tracks;
    for (int i = 0; i < NODE_COUNT; i++) {
        tracks.append(
            BoneTrack(QString("HUMB%1").arg(i), &character->frames[i * FRAME_COUNT], FRAME_COUNT));
    }
    character->skeleton = std::make_unique<Skeleton>(nodes, tracks, 5.0f);
    // The walk borrows the frames of the node seven places on, wrapping round, so it differs from
    // the base tracks: node 55 uses those of node 2.
    for (int i = 0; i < NODE_COUNT; i++) {
        character->skeleton->addTrack(
            "C01",
            BoneTrack(QString("C01HUMB%1").arg(i),
                      &character->frames[((i + 7) % NODE_COUNT) * FRAME_COUNT], FRAME_COUNT));
    }
    character->animation = character->skeleton->animations().value("C01");
    character->transforms.resize(NODE_COUNT);
    character->timeOffset = std::uniform_real_distribution<double>(0.0, 3.0)(random);
    return character;
}

void transformationsAtTime(benchmark::State &state)
{
    std::mt19937 random(42);
    std::vector<std::unique_ptr<Character>> characters;
    long setupBefore = allocationCount.load(std::memory_order_relaxed);
    for (int i = 0; i < CHARACTER_COUNT; i++)
        characters.push_back(makeCharacter(random));
    // Shows that the hook sees allocations at all.
    long setupAllocations = allocationCount.load(std::memory_order_relaxed) - setupBefore;

    double now = 0.0;
    long calls = 0;
    long allocations = 0;
    for (auto _ : state) {
        long before = allocationCount.load(std::memory_order_relaxed);
        for (auto &character : characters) {
            character->animation->transformationsAtTime(character->transforms,
                                                        now + character->timeOffset);
            benchmark::DoNotOptimize(character->transforms.constData());
        }
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        calls += CHARACTER_COUNT;
        now += 1.0 / 60.0;
        benchmark::ClobberMemory();
    }
    state.counters["calls_per_frame"] = CHARACTER_COUNT;
    state.counters["setup_allocations"] = double(setupAllocations);
    // The guard avoids dividing by zero when no iteration ran.
    state.counters["allocations_per_call"] = calls ? double(allocations) / double(calls) : 0.0;
    state.counters["nodes_per_second"] =
        benchmark::Counter(double(calls) * NODE_COUNT, benchmark::Counter::kIsRate);
}

} // namespace

// One iteration is one rendered frame: 100 characters of 60 nodes each.
BENCHMARK(transformationsAtTime)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
