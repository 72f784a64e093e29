#include "network/transport/Deflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// One datagram's payload deflated as the session does it (a kept zlib compressor, reset for
// each), against libdeflate's whole-buffer zlib compressor at its fastest and default levels,
// in the same run. Each result is inflated once and compared, so that every figure stands
// for a stream any peer reads.
namespace {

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

bool inflatesTo(const unsigned char *stream, size_t size, const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> out(data.size() + 1);
    uLongf length = uLongf(out.size());
    return uncompress(out.data(), &length, stream, uLong(size)) == Z_OK && length == data.size() &&
           std::memcmp(out.data(), data.data(), data.size()) == 0;
}

void BM_DeflaterZlib(benchmark::State &state)
{
    const std::vector<unsigned char> data = payload(int(state.range(0)));
    const unsigned char seq[2] = {0x12, 0x34};
    std::vector<unsigned char> joined(seq, seq + 2);
    joined.insert(joined.end(), data.begin(), data.end());
    unsigned char out[4096];
    Deflater deflater;
    unsigned int written = 0;
    for (auto _ : state) {
        deflater.deflate(seq, 2, data.data(), unsigned(data.size()), out, sizeof(out), &written);
        benchmark::DoNotOptimize(out);
    }
    if (!inflatesTo(out, written, joined))
        state.SkipWithError("the stream does not inflate to the payload");
    state.counters["bytes out"] = written;
    state.SetItemsProcessed(state.iterations());
}

void BM_DeflaterLibdeflate(benchmark::State &state)
{
    const std::vector<unsigned char> data = payload(int(state.range(0)));
    std::vector<unsigned char> joined = {0x12, 0x34};
    joined.insert(joined.end(), data.begin(), data.end());
    unsigned char out[4096];
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(int(state.range(1)));
    if (!compressor) {
        state.SkipWithError("no compressor");
        return;
    }
    size_t written = 0;
    for (auto _ : state) {
        written =
            libdeflate_zlib_compress(compressor, joined.data(), joined.size(), out, sizeof(out));
        benchmark::DoNotOptimize(out);
    }
    libdeflate_free_compressor(compressor);
    if (!inflatesTo(out, written, joined))
        state.SkipWithError("the stream does not inflate to the payload");
    state.counters["bytes out"] = double(written);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_DeflaterZlib)->ArgName("bytes")->Arg(100)->Arg(400)->Arg(1400);
BENCHMARK(BM_DeflaterLibdeflate)
    ->ArgNames({"bytes", "level"})
    ->Args({100, 1})
    ->Args({100, 6})
    ->Args({400, 1})
    ->Args({400, 6})
    ->Args({1400, 1})
    ->Args({1400, 6});
