/*
 * Times PFSArchive::unpackFile and a plain zlib loop over one generated archive, so that the
 * archive code's own cost shows as a ratio. The fixture builds the archive with PfsWriter, keeps
 * its bytes in memory for the loop and writes the same bytes to a temporary file for PFSArchive.
 * An iteration runs the loop first and the archive second, and both must yield the same byte
 * count.
 */
#include "core/pfs/PFSArchive.h"
#include "tools/assetkit/PfsWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>

// Unpacking a 64 MiB archive of 8 KiB blocks against a bare zlib inflate
// loop over the very same blocks held in memory.
namespace {

// Eight entries of 8 << 20 = 8388608 bytes make 67108864 bytes per iteration; an entry cut into
// full blocks of 8192 has 1024 of them.
const int ENTRY_COUNT = 8;
const int ENTRY_SIZE = 8 << 20;
const int BLOCK_SIZE = 8192;

// Text-like data that deflates to about a third.
QByteArray compressible(int size, quint32 seed)
{
    static const char *const words[] = {"terrain ", "object ",  "region ", "light ",
                                        "texture ", "palette ", "mesh ",   "bone ",
                                        "track ",   "sky ",     "zone ",   "frame "};
    QByteArray out;
    // The last append can overshoot: from size - 1 the longest word (8 characters) and a digit
    // reach size + 8, which the 16 spare bytes cover without a reallocation.
    out.reserve(size + 16);
    quint32 state = seed;
    while (out.size() < size) {
        // The sequence depends on the seed alone, so every run gets the same bytes. Bits 16 and up
        // choose the word; the low byte adds a digit in 40 of 256 cases, which breaks up the
        // repeats.
        state = state * 1664525u + 1013904223u;
        out.append(words[(state >> 16) % 12]);
        if ((state & 0xFF) < 40) {
            out.append(static_cast<char>('0' + (state >> 8) % 10));
        }
    }
    out.truncate(size);
    return out;
}

struct Fixture
{
    QString path;
    QStringList names;
    QByteArray bytes;
    QList<QPair<int, int>> entries; // first block's offset, uncompressed size

    Fixture()
    {
        PfsWriter writer;
        writer.setBlockSize(BLOCK_SIZE);
        for (int i = 0; i < ENTRY_COUNT; ++i) {
            const QString name = QString("entry%1.bin").arg(i);
            names.append(name);
            writer.addFile(name, compressible(ENTRY_SIZE, static_cast<quint32>(i + 1)));
        }
        bytes = writer.toByteArray();
        // The kit stores the files one after another from offset 12.
        int offset = 12;
        for (int i = 0; i < ENTRY_COUNT; ++i) {
            // Only the first block's offset is kept, as each header leads to the next block: a
            // packed size of 3000 moves offset on by 3008.
            entries.append(qMakePair(offset, ENTRY_SIZE));
            int produced = 0;
            while (produced < ENTRY_SIZE) {
                quint32 packed;
                quint32 size;
                // Copied rather than read through a pointer, because packed blocks vary in length
                // and a header can start at an unaligned address.
                std::memcpy(&packed, bytes.constData() + offset, 4);
                std::memcpy(&size, bytes.constData() + offset + 4, 4);
                offset += 8 + static_cast<int>(packed);
                produced += static_cast<int>(size);
            }
        }
        path = QDir::temp().filePath("bench_pfs_archive.s3d");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
        }
    }

    ~Fixture() { QFile::remove(path); }
};

Fixture &fixture()
{
    // Built on the first call and kept until exit, since the library may call the benchmark
    // function several times while it settles the iteration count.
    static Fixture instance;
    return instance;
}

// The bare loop: every block inflated with zlib, straight from the archive's bytes in memory
// into a buffer of the entry's size. Returns the bytes produced.
qint64 inflateWithZlib(const Fixture &f, z_stream &inflater)
{
    qint64 total = 0;
    for (const QPair<int, int> &entry : f.entries) {
        QByteArray contents(entry.second, Qt::Uninitialized);
        unsigned char *out = reinterpret_cast<unsigned char *>(contents.data());
        const unsigned char *in =
            reinterpret_cast<const unsigned char *>(f.bytes.constData()) + entry.first;
        int produced = 0;
        while (produced < entry.second) {
            quint32 packed;
            quint32 size;
            std::memcpy(&packed, in, 4);
            std::memcpy(&size, in + 4, 4);
            // A reset keeps the state that inflateInit allocated, so the blocks do not pay for it
            // again.
            inflateReset(&inflater);
            inflater.next_in = const_cast<unsigned char *>(in + 8);
            inflater.avail_in = packed;
            inflater.next_out = out + produced;
            inflater.avail_out = size;
            // Z_FINISH expects the whole stream in one call, with room for just size bytes. Any
            // other result gives -1, which the caller's check of the byte count catches.
            if (inflate(&inflater, Z_FINISH) != Z_STREAM_END)
                return -1;
            in += 8 + packed;
            produced += static_cast<int>(size);
        }
        benchmark::DoNotOptimize(contents.data());
        total += produced;
    }
    return total;
}

// Both in the same iterations: x_zlib is the archive's unpack time over the zlib loop's,
// zlib_ms the loop's own time per iteration.
void BM_UnpackArchiveAgainstZlib(benchmark::State &state)
{
    Fixture &f = fixture();
    PFSArchive archive(f.path);
    if (!archive.isOpen()) {
        state.SkipWithError("archive did not open");
        return;
    }
    z_stream inflater = {};
    inflateInit(&inflater);
    using Clock = std::chrono::steady_clock;
    double zlibSeconds = 0.0;
    double unpackSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const qint64 inflated = inflateWithZlib(f, inflater);
        const Clock::time_point inflatedAt = Clock::now();
        qint64 unpacked = 0;
        for (const QString &name : f.names) {
            QByteArray contents = archive.unpackFile(name);
            benchmark::DoNotOptimize(contents.data());
            unpacked += contents.size();
        }
        const Clock::time_point unpackedAt = Clock::now();
        if (inflated != qint64(ENTRY_COUNT) * ENTRY_SIZE || unpacked != inflated) {
            // Leaving by break rather than return still reaches inflateEnd.
            state.SkipWithError("the archive and the loop produced different amounts");
            break;
        }
        const double seconds = std::chrono::duration<double>(unpackedAt - inflatedAt).count();
        zlibSeconds += std::chrono::duration<double>(inflatedAt - start).count();
        unpackSeconds += seconds;
        // Only the unpacking counts as the iteration's time; the zlib loop shows up in the
        // counters alone.
        state.SetIterationTime(seconds);
    }
    inflateEnd(&inflater);
    state.counters["zlib_ms"] = zlibSeconds * 1e3 / double(state.iterations());
    state.counters["x_zlib"] = unpackSeconds / zlibSeconds;
    state.SetBytesProcessed(state.iterations() * qint64(ENTRY_COUNT) * ENTRY_SIZE);
}

} // namespace

// With manual time the two seconds are seconds of unpacking, so the benchmark runs longer than
// that by the clock.
BENCHMARK(BM_UnpackArchiveAgainstZlib)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseManualTime();

BENCHMARK_MAIN();
