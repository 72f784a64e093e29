// Loading a WLD file of 1,000,000 small fragments from memory, against a
// memcpy of the same bytes timed in the same iterations: x_memcpy is the load
// time over the copy time, memcpy_ms the copy's own time.
//
// Memory is measured by counting every heap allocation of the process: the
// C allocator's entry points are wrapped here (forwarding to glibc's own),
// and operator new is counted separately. For one load outside the timing:
//   peak_heap_MB   highest heap in use during the load, minus the heap in use
//                  before it (the file itself was allocated before);
//   kept_heap_MB   heap in use after the load, minus before: what the loaded
//                  data holds;
//   mallocs        allocator calls during the load (names are fresh strings);
//   new_calls      operator new and new[] calls during the load: the fragment
//                  arrays, one per kind present, and the few objects around.
#include "core/stream/LoadBudget.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <vector>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

// Counting is on only for the measured load, so that it costs the timed
// loads nothing.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};
std::atomic<long long> g_mallocs{0};
std::atomic<long long> g_newCalls{0};

void allocated(void *pointer)
{
    if (!pointer || !g_counting.load(std::memory_order_relaxed)) {
        return;
    }
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    const long long now = g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(pointer)),
                                            std::memory_order_relaxed) +
                          static_cast<long long>(malloc_usable_size(pointer));
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void released(void *pointer)
{
    if (pointer && g_counting.load(std::memory_order_relaxed)) {
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)),
                          std::memory_order_relaxed);
    }
}

void *counted(void *pointer)
{
    allocated(pointer);
    return pointer;
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, size_t size)
{
    const long long before = pointer && g_counting.load(std::memory_order_relaxed)
                                 ? static_cast<long long>(malloc_usable_size(pointer))
                                 : 0;
    void *moved = __libc_realloc(pointer, size);
    if (moved || size == 0) {
        g_inUse.fetch_sub(before, std::memory_order_relaxed);
        allocated(moved);
    }
    return moved;
}

void *memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *pointer = __libc_memalign(alignment, size);
    if (!pointer) {
        return ENOMEM;
    }
    *out = counted(pointer);
    return 0;
}

void free(void *pointer)
{
    released(pointer);
    __libc_free(pointer);
}
}

void *operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed)) {
        g_newCalls.fetch_add(1, std::memory_order_relaxed);
    }
    if (void *p = std::malloc(size ? size : 1)) {
        return p;
    }
    std::abort();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

const int FRAGMENTS = 1000000;

// Plain fragments of four kinds, 4 to 16 bytes of body each, without names.
const QByteArray &plainFile()
{
    static const QByteArray data = [] {
        WldWriter wld;
        const quint32 kinds[4] = {0x08, 0x16, 0x23, 0x3F};
        for (int i = 0; i < FRAGMENTS; ++i) {
            wld.addFragment(kinds[i % 4], QString(), QByteArray(4 + 4 * (i % 4), 'p'));
        }
        return wld.toByteArray();
    }();
    return data;
}

// Sprite definitions and sprites that refer back to them, every one named.
const QByteArray &namedFile()
{
    static const QByteArray data = [] {
        WldWriter wld;
        for (int i = 0; i < FRAGMENTS; i += 2) {
            WldBody def(&wld);
            def.u32(0).u32(0);
            const unsigned int id =
                wld.addFragment(0x04, QStringLiteral("SPRITE%1_SPRITE").arg(i), def);
            WldBody sprite(&wld);
            sprite.ref(id).u32(0);
            wld.addFragment(0x05, QStringLiteral("SPRITE%1").arg(i), sprite);
        }
        return wld.toByteArray();
    }();
    return data;
}

std::unique_ptr<WLDData> load(const QByteArray &file)
{
    // Each load is one of its own: claims of the loads before it would add up to the limit.
    LoadBudget::instance().reset();
    return std::unique_ptr<WLDData>(WLDData::fromData(file));
}

void runLoad(benchmark::State &state, const QByteArray &file)
{
    // One measured load outside the timing, for the memory figures.
    g_counting.store(true);
    const long long inUseBefore = g_inUse.load();
    g_peak.store(inUseBefore);
    const long long mallocsBefore = g_mallocs.load();
    const long long newCallsBefore = g_newCalls.load();
    std::unique_ptr<WLDData> measured = load(file);
    const long long peak = g_peak.load() - inUseBefore;
    const long long kept = g_inUse.load() - inUseBefore;
    const long long mallocs = g_mallocs.load() - mallocsBefore;
    const long long newCalls = g_newCalls.load() - newCallsBefore;
    g_counting.store(false);
    if (!measured || measured->fragments().size() != FRAGMENTS) {
        state.SkipWithError("the file did not load whole");
        return;
    }
    measured.reset();

    using Clock = std::chrono::steady_clock;
    std::vector<char> copy(size_t(file.size()));
    double copySeconds = 0.0;
    double loadSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::memcpy(copy.data(), file.constData(), copy.size());
        benchmark::ClobberMemory();
        const Clock::time_point copied = Clock::now();
        std::unique_ptr<WLDData> wld = load(file);
        benchmark::DoNotOptimize(wld.get());
        const Clock::time_point loaded = Clock::now();
        if (!wld || wld->fragments().size() != FRAGMENTS) {
            state.SkipWithError("the file did not load whole");
            return;
        }
        const double seconds = std::chrono::duration<double>(loaded - copied).count();
        copySeconds += std::chrono::duration<double>(copied - start).count();
        loadSeconds += seconds;
        state.SetIterationTime(seconds);
        wld.reset();
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = file.size() / mb;
    state.counters["peak_heap_MB"] = peak / mb;
    state.counters["kept_heap_MB"] = kept / mb;
    state.counters["mallocs"] = double(mallocs);
    state.counters["new_calls"] = double(newCalls);
    state.counters["memcpy_ms"] = copySeconds * 1e3 / double(state.iterations());
    state.counters["x_memcpy"] = loadSeconds / copySeconds;
    state.SetItemsProcessed(state.iterations() * FRAGMENTS);
}

void BM_LoadPlainFragments(benchmark::State &state)
{
    runLoad(state, plainFile());
}

void BM_LoadNamedFragments(benchmark::State &state)
{
    runLoad(state, namedFile());
}

BENCHMARK(BM_LoadPlainFragments)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadNamedFragments)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
