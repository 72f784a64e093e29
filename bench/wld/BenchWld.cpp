// Loading a WLD file of 1,000,000 small fragments from memory.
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
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <QBuffer>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};
std::atomic<long long> g_mallocs{0};
std::atomic<long long> g_newCalls{0};

void allocated(void *pointer)
{
    if (!pointer) {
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
    if (pointer) {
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
    const long long before = pointer ? static_cast<long long>(malloc_usable_size(pointer)) : 0;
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
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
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
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::unique_ptr<WLDData>(WLDData::fromStream(&buffer));
}

void runLoad(benchmark::State &state, const QByteArray &file)
{
    // One measured load outside the timing, for the memory figures.
    const long long inUseBefore = g_inUse.load();
    g_peak.store(inUseBefore);
    const long long mallocsBefore = g_mallocs.load();
    const long long newCallsBefore = g_newCalls.load();
    std::unique_ptr<WLDData> measured = load(file);
    const long long peak = g_peak.load() - inUseBefore;
    const long long kept = g_inUse.load() - inUseBefore;
    const long long mallocs = g_mallocs.load() - mallocsBefore;
    const long long newCalls = g_newCalls.load() - newCallsBefore;
    if (!measured || measured->fragments().size() != FRAGMENTS) {
        state.SkipWithError("the file did not load whole");
        return;
    }
    measured.reset();

    for (auto _ : state) {
        std::unique_ptr<WLDData> wld = load(file);
        benchmark::DoNotOptimize(wld.get());
        state.PauseTiming();
        wld.reset();
        state.ResumeTiming();
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = file.size() / mb;
    state.counters["peak_heap_MB"] = peak / mb;
    state.counters["kept_heap_MB"] = kept / mb;
    state.counters["mallocs"] = double(mallocs);
    state.counters["new_calls"] = double(newCalls);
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

BENCHMARK(BM_LoadPlainFragments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNamedFragments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
