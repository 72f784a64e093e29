#include "network/transport/Deflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One datagram's payload deflated by the session's deflater, against, in the same run, zlib
// and libdeflate at the settings that could serve a datagram: zlib at its fastest level with
// its smallest window and hash table, reset for each datagram, with each of its strategies;
// zlib at the default level, fresh or kept; libdeflate's whole-buffer compressor, kept, at
// levels 0, 1 and 6. Each result is inflated once and compared, so that every figure stands
// for a stream any peer reads.
namespace {

const unsigned char SEQ[2] = {0x12, 0x34};

std::vector<unsigned char> payload(int size)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; int(bytes.size()) < size; ++i) {
        const std::string word = "spawn " + std::to_string(i % 17) + " ";
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    bytes.resize(size_t(size));
    return bytes;
}

// The sequence number and the payload as one buffer, for the compressors that take only one.
std::vector<unsigned char> joined(const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> bytes(sizeof(SEQ) + data.size());
    std::copy(SEQ, SEQ + sizeof(SEQ), bytes.begin());
    std::copy(data.begin(), data.end(), bytes.begin() + sizeof(SEQ));
    return bytes;
}

bool inflatesTo(const unsigned char *stream, size_t size, const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> out(data.size() + 1);
    uLongf length = uLongf(out.size());
    return uncompress(out.data(), &length, stream, uLong(size)) == Z_OK && length == data.size() &&
           std::memcmp(out.data(), data.data(), data.size()) == 0;
}

// A zlib stream kept and reset for every datagram, or set up and torn down for each.
class ZlibStream
{
public:
    ZlibStream(bool fresh, int level, int windowBits, int memLevel, int strategy)
        : m_fresh(fresh), m_level(level), m_windowBits(windowBits), m_memLevel(memLevel),
          m_strategy(strategy)
    {
        std::memset(&m_stream, 0, sizeof(m_stream));
        m_ready = fresh || init();
    }
    ~ZlibStream()
    {
        if (m_ready && !m_fresh)
            deflateEnd(&m_stream);
    }
    ZlibStream(const ZlibStream &) = delete;
    ZlibStream &operator=(const ZlibStream &) = delete;

    bool ready() const { return m_ready; }

    bool deflate(const std::vector<unsigned char> &in, unsigned char *out, unsigned int outSize,
                 unsigned int *written)
    {
        if (m_fresh ? !init() : deflateReset(&m_stream) != Z_OK)
            return false;
        m_stream.next_in = const_cast<unsigned char *>(in.data());
        m_stream.avail_in = unsigned(in.size());
        m_stream.next_out = out;
        m_stream.avail_out = outSize;
        const bool done = ::deflate(&m_stream, Z_FINISH) == Z_STREAM_END;
        *written = unsigned(m_stream.total_out);
        if (m_fresh)
            deflateEnd(&m_stream);
        return done;
    }

private:
    bool init()
    {
        return deflateInit2(&m_stream, m_level, Z_DEFLATED, m_windowBits, m_memLevel, m_strategy) ==
               Z_OK;
    }

    z_stream m_stream;
    bool m_fresh;
    int m_level;
    int m_windowBits;
    int m_memLevel;
    int m_strategy;
    bool m_ready;
};

// The zlib settings the session used before it had a deflater of its own.
ZlibStream *fastZlib(int strategy)
{
    return new ZlibStream(false, 1, 9, 1, strategy);
}

// Ours against zlib at its fastest, batch for batch in the same loop, so that the machine's
// load weighs on both alike. "zlib/ours" is how many times longer zlib takes.
void BM_DeflaterAgainstZlib(benchmark::State &state)
{
    const int BATCH = 64;
    const std::vector<unsigned char> data = payload(int(state.range(0)));
    const std::vector<unsigned char> whole = joined(data);
    std::unique_ptr<ZlibStream> zlib(fastZlib(Z_DEFAULT_STRATEGY));
    Deflater deflater;
    unsigned char ours[4096];
    unsigned char theirs[4096];
    unsigned int oursWritten = 0;
    unsigned int theirsWritten = 0;
    bool done = zlib->ready();
    std::chrono::steady_clock::duration oursTime{};
    std::chrono::steady_clock::duration zlibTime{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < BATCH; ++i) {
            done = deflater.deflate(SEQ, sizeof(SEQ), data.data(), unsigned(data.size()), ours,
                                    sizeof(ours), &oursWritten) &&
                   done;
            benchmark::DoNotOptimize(ours);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < BATCH; ++i) {
            done = zlib->deflate(whole, theirs, sizeof(theirs), &theirsWritten) && done;
            benchmark::DoNotOptimize(theirs);
        }
        zlibTime += std::chrono::steady_clock::now() - middle;
        oursTime += middle - start;
    }
    if (!done || !inflatesTo(ours, oursWritten, whole) || !inflatesTo(theirs, theirsWritten, whole))
        state.SkipWithError("a stream does not inflate to the payload");
    const double datagrams = double(state.iterations()) * BATCH;
    state.counters["ours ns"] =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(oursTime).count()) / datagrams;
    state.counters["zlib ns"] =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(zlibTime).count()) / datagrams;
    state.counters["zlib/ours"] = double(zlibTime.count()) / double(oursTime.count());
    state.counters["ours bytes"] = oursWritten;
    state.counters["zlib bytes"] = theirsWritten;
    state.SetItemsProcessed(int64_t(datagrams));
}

void runZlib(benchmark::State &state, ZlibStream &zlib)
{
    const std::vector<unsigned char> whole = joined(payload(int(state.range(0))));
    unsigned char out[4096];
    unsigned int written = 0;
    bool done = zlib.ready();
    for (auto _ : state) {
        done = zlib.deflate(whole, out, sizeof(out), &written) && done;
        benchmark::DoNotOptimize(out);
    }
    if (!done || !inflatesTo(out, written, whole))
        state.SkipWithError("the stream does not inflate to the payload");
    state.counters["bytes out"] = written;
    state.SetItemsProcessed(state.iterations());
}

// zlib at its fastest level, smallest window and table, with the strategy of the argument.
void BM_DeflaterZlibStrategy(benchmark::State &state)
{
    std::unique_ptr<ZlibStream> zlib(fastZlib(int(state.range(1))));
    runZlib(state, *zlib);
}

// zlib at its default level: a stream per datagram, or one with a 4 KiB window reset for each.
void BM_DeflaterZlibDefault(benchmark::State &state)
{
    ZlibStream zlib(state.range(1) != 0, Z_DEFAULT_COMPRESSION, 12, 1, Z_DEFAULT_STRATEGY);
    runZlib(state, zlib);
}

void BM_DeflaterLibdeflate(benchmark::State &state)
{
    const std::vector<unsigned char> whole = joined(payload(int(state.range(0))));
    unsigned char out[4096];
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(int(state.range(1)));
    if (!compressor) {
        state.SkipWithError("no compressor");
        return;
    }
    size_t written = 0;
    for (auto _ : state) {
        written =
            libdeflate_zlib_compress(compressor, whole.data(), whole.size(), out, sizeof(out));
        benchmark::DoNotOptimize(out);
    }
    libdeflate_free_compressor(compressor);
    if (!inflatesTo(out, written, whole))
        state.SkipWithError("the stream does not inflate to the payload");
    state.counters["bytes out"] = double(written);
    state.SetItemsProcessed(state.iterations());
}

void sizes(benchmark::internal::Benchmark *benchmark, const std::vector<int64_t> &seconds)
{
    for (const int64_t bytes : {38, 100, 400, 1400})
        for (const int64_t second : seconds)
            benchmark->Args({bytes, second});
}

} // namespace

BENCHMARK(BM_DeflaterAgainstZlib)->ArgName("bytes")->Arg(38)->Arg(100)->Arg(400)->Arg(1400);
BENCHMARK(BM_DeflaterZlibStrategy)
    ->ArgNames({"bytes", "strategy"})
    ->Apply([](benchmark::internal::Benchmark *b) {
        sizes(b, {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE});
    });
BENCHMARK(BM_DeflaterZlibDefault)
    ->ArgNames({"bytes", "fresh"})
    ->Apply([](benchmark::internal::Benchmark *b) {
        sizes(b, {1, 0});
    });
BENCHMARK(BM_DeflaterLibdeflate)
    ->ArgNames({"bytes", "level"})
    ->Apply([](benchmark::internal::Benchmark *b) {
        sizes(b, {0, 1, 6});
    });
