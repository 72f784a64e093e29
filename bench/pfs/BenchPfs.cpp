#include "core/pfs/PFSArchive.h"
#include "tools/assetkit/PfsWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

// Unpacking a 64 MiB archive of 8 KiB blocks against a bare inflate loop
// over the very same blocks held in memory: the difference is what the
// archive's reading, seeking and bookkeeping cost.
namespace {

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
    out.reserve(size + 16);
    quint32 state = seed;
    while (out.size() < size) {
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
            entries.append(qMakePair(offset, ENTRY_SIZE));
            int produced = 0;
            while (produced < ENTRY_SIZE) {
                quint32 packed;
                quint32 size;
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
    static Fixture instance;
    return instance;
}

void BM_UnpackArchive(benchmark::State &state)
{
    Fixture &f = fixture();
    PFSArchive archive(f.path);
    if (!archive.isOpen()) {
        state.SkipWithError("archive did not open");
        return;
    }
    for (auto _ : state) {
        for (const QString &name : f.names) {
            QByteArray contents = archive.unpackFile(name);
            benchmark::DoNotOptimize(contents.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(ENTRY_COUNT) * ENTRY_SIZE);
}

void BM_RawInflate(benchmark::State &state)
{
    Fixture &f = fixture();
    z_stream inflater = {};
    inflateInit(&inflater);
    for (auto _ : state) {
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
                inflateReset(&inflater);
                inflater.next_in = const_cast<unsigned char *>(in + 8);
                inflater.avail_in = packed;
                inflater.next_out = out + produced;
                inflater.avail_out = size;
                inflate(&inflater, Z_FINISH);
                in += 8 + packed;
                produced += static_cast<int>(size);
            }
            benchmark::DoNotOptimize(contents.data());
        }
    }
    inflateEnd(&inflater);
    state.SetBytesProcessed(state.iterations() * qint64(ENTRY_COUNT) * ENTRY_SIZE);
}

} // namespace

BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
