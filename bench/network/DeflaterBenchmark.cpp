#include "network/transport/Deflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// One datagram's payload deflated as the session does it (a kept zlib compressor, reset for
// each), against, in the same run: a zlib stream set up and torn down for every datagram at
// the default level, the kept stream at the default level with a 4 KiB window, and
// libdeflate's whole-buffer zlib compressor at its fastest and default levels. Each result is
// inflated once and compared, so that every figure stands for a stream any peer reads.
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

// Plain zlib, the head and the payload as one stream; fresh: a stream per datagram, else one
// stream reset for each.
bool zlibDeflate(z_stream &stream, bool fresh, const std::vector<unsigned char> &joined,
                 unsigned char *out, unsigned int outSize, unsigned int *written)
{
    if (fresh) {
        std::memset(&stream, 0, sizeof(stream));
        if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
            return false;
    } else if (deflateReset(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<unsigned char *>(joined.data());
    stream.avail_in = unsigned(joined.size());
    stream.next_out = out;
    stream.avail_out = outSize;
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    *written = unsigned(stream.total_out);
    if (fresh)
        deflateEnd(&stream);
    return done;
}

void BM_DeflaterZlibReference(benchmark::State &state)
{
    const std::vector<unsigned char> data = payload(int(state.range(0)));
    const bool fresh = state.range(1) != 0;
    std::vector<unsigned char> joined = {0x12, 0x34};
    joined.insert(joined.end(), data.begin(), data.end());
    unsigned char out[4096];
    z_stream kept;
    std::memset(&kept, 0, sizeof(kept));
    if (!fresh &&
        deflateInit2(&kept, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 12, 1, Z_DEFAULT_STRATEGY) != Z_OK) {
        state.SkipWithError("no compressor");
        return;
    }
    unsigned int written = 0;
    bool done = true;
    for (auto _ : state) {
        done = zlibDeflate(kept, fresh, joined, out, sizeof(out), &written) && done;
        benchmark::DoNotOptimize(out);
    }
    if (!fresh)
        deflateEnd(&kept);
    if (!done || !inflatesTo(out, written, joined))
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
BENCHMARK(BM_DeflaterZlibReference)
    ->ArgNames({"bytes", "fresh"})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({400, 1})
    ->Args({400, 0})
    ->Args({1400, 1})
    ->Args({1400, 0});
BENCHMARK(BM_DeflaterLibdeflate)
    ->ArgNames({"bytes", "level"})
    ->Args({100, 1})
    ->Args({100, 6})
    ->Args({400, 1})
    ->Args({400, 6})
    ->Args({1400, 1})
    ->Args({1400, 6});
