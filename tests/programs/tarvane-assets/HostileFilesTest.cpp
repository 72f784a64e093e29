/*
 * Puts damaged or greedy archives in place of the demo world's cave, runs the built program on
 * each and checks that it ends with a message instead of a crash, a timeout or a huge memory peak.
 * The helpers make the raw bytes, BOMBS pairs each recipe with its expected outcome, and one test
 * walks that table. For each entry the demo world is written afresh, rewriteCave rebuilds the
 * cave's archive, and run starts the program once per command. The rebuild must follow the fresh
 * write, because the files a bomb keeps are copied from the archive on disk.
 */
#include "DemoWorldFixture.h"
#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/ActorFragment.h"
#include "tests/support/LimitedProcess.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QDir>
#include <QImage>
#include <QOpenGLContext>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The short name is also the base name of the zone's archive and of the world file inside it.
// BOMBS is built from it at start-up, so it has to stay defined above that table.
const QString CAVE = QString::fromLatin1(DemoWorld::CAVE);

#if defined(__SANITIZE_ADDRESS__)
const bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The check is nested because a compiler
// without that feature test could not parse the call in the same condition.
const bool SANITIZED = true;
#else
const bool SANITIZED = false;
#endif
#else
const bool SANITIZED = false;
#endif

// The software GL driver alone reserves about 3 GB of address space.
const quint64 ADDRESS_SPACE = quint64(4) << 30;
// 1.5 GiB of resident memory, in KiB. It can lie well under the address space limit because
// reserved addresses that are not touched take no memory.
const long PEAK_KIB = 1536L * 1024;
// Sanitized code runs several times slower, hence two minutes instead of ten seconds.
const int DEADLINE_MS = SANITIZED ? 120000 : 10000;

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray wldHeader(quint32 fragments, quint32 strings)
{
    // Words other than the two counts stay zero. The header takes 28 bytes, which the entry sizes
    // in BOMBS add by hand.
    QByteArray header;
    for (int word = 0; word < WldWriter::HEADER_WORDS; ++word)
        header += le32(word == WldWriter::FRAGMENT_COUNT_WORD      ? fragments
                       : word == WldWriter::STRING_TABLE_SIZE_WORD ? strings
                                                                   : 0);
    return header;
}

// A fragment of that kind with nothing after its name reference.
QByteArray emptyFragment(quint32 kind)
{
    // The size word counts the 4 bytes of the name reference but not itself or the kind, so one
    // fragment takes 12 bytes. BOMBS multiplies by that 12.
    return le32(4) + le32(kind) + le32(0);
}

QByteArray noise(int size)
{
    // Random bytes hardly compress, so padding made of them keeps an archive large on disk. The
    // fixed seed gives the same bytes in each run.
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    // Fills whole 32-bit words, so up to three bytes at the end stay zero when size is not a
    // multiple of 4.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// A bitmap whose header claims a height of -167,768,048 rows of one pixel, in 57 bytes.
QByteArray tallBitmap()
{
    // 14 bytes of file header and 40 of image header put the pixels at offset 54; the three bytes
    // of one 24-bit pixel make 57.
    QByteArray bmp = "BM" + le32(57) + le32(0) + le32(54);
    // The length 4 is given because the literal holds zero bytes, at which a plain conversion
    // would stop.
    bmp += le32(40) + le32(1) + le32(quint32(-167768048)) + QByteArray("\x01\x00\x18\x00", 4);
    bmp += le32(0) + le32(3) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return bmp + QByteArray(3, '\x7F');
}

// A DXT1 texture of side x side pixels of one colour: the header of a small one, resized.
void addDxt1(PfsWriter &writer, const QString &name, int side)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgb(90, 120, 40));
    const QByteArray small = TextureWriter::dds(image, TextureWriter::DXT1);
    QByteArray header = small.left(128);
    // DXT1 stores each 4 x 4 block in 8 bytes: side 4096 gives 1024 x 1024 x 8, or 8 MiB, and side
    // 8192 gives 32 MiB. side has to be a multiple of 4.
    const quint32 blockBytes = quint32(side / 4) * quint32(side / 4) * 8;
    // Offsets 12, 16 and 20 of a DDS file hold the height, the width and the data size. The other
    // header fields stay those of the 4 x 4 image.
    qToLittleEndian(quint32(side), header.data() + 12);
    qToLittleEndian(quint32(side), header.data() + 16);
    qToLittleEndian(blockBytes, header.data() + 20);
    // One 8-byte block, repeated after the header, fills the entry, so the large texture need not
    // be built here first.
    writer.addRepeatedFile(name, header, small.mid(128, 8), 128 + blockBytes);
}

QStringList floorTextures()
{
    QStringList names;
    for (int i = 1; i <= 16; ++i)
        names << QStringLiteral("floor%1.bmp").arg(i * 10);
    return names;
}

// 65,535 region fragments, each seeing every region there can be.
QByteArray allSeeingRegions()
{
    WldWriter wld;
    for (int i = 0; i < 0xFFFF; ++i) {
        WldBody body(&wld);
        body.u32(0x80).noRef();
        for (int param = 0; param < 7; ++param)
            body.u32(0);
        // The list of regions seen takes three bytes, its length 3 standing before it. Expanded to
        // one entry per region, the lists of the whole file would hold 65,535 x 65,535, about 4.3
        // billion entries.
        body.u32(1).u16(3).u8(0xFF).u8(0xFF).u8(0xFF);
        wld.addFragment(0x22, QString(), body);
    }
    return wld.toByteArray();
}

// Each of 65,535 placed objects of the model lit by one definition of 65,535 colours.
QByteArray sharedLighting(const QString &model)
{
    WldWriter wld;
    WldBody colors(&wld);
    // The colours take 65,535 x 4 bytes, about 256 KiB, once. A copy for each object would take
    // about 17 GB.
    colors.u32(0).u32(0xFFFF).u32(0).u32(0).u32(0);
    for (int i = 0; i < 0xFFFF; ++i)
        colors.u32(0xFF102030u + quint32(i));
    // Definition, instance and actors are added in this order because each needs the reference
    // returned for the one before.
    const unsigned int def = wld.addFragment(0x32, QStringLiteral("LIGHTING_LDEF"), colors);
    WldBody instance(&wld);
    instance.ref(def).u32(0);
    const unsigned int lighting = wld.addFragment(0x33, QString(), instance);
    for (int i = 0; i < 0xFFFF; ++i) {
        WldBody actor(&wld);
        actor.nameRef(model + QLatin1String("_ACTORDEF")).u32(0).noRef();
        // Spreads the objects over a grid 256 wide with a step of 4: object 257 stands at (4, 4,
        // 0).
        actor.f32(float(i % 256) * 4.0f).f32(float(i / 256) * 4.0f).f32(0.0f);
        actor.f32(0).f32(0).f32(0).f32(0).f32(1).f32(1).ref(lighting);
        wld.addFragment(ActorFragment::KIND, QString(), actor);
    }
    return wld.toByteArray();
}

struct Bomb
{
    const char *what;
    // Writes the cave's archive anew: the files it keeps, then what the bomb adds.
    std::function<void(PfsWriter &, const QString &)> build;
    // Files of the cave's archive left out.
    QStringList dropped;
    // The cave loads without the bad part: "ok" with warnings, else it fails.
    bool loads;
    // Text that the output of "check" names.
    QStringList named;
};

// Archives built to take far more memory than they are large, each run through "check" and
// "export-zone" as a process limited to 4 GB of address space.
class HostileFilesTest : public DemoWorldFixture
{
public:
    void rewriteCave(const Bomb &bomb)
    {
        PfsWriter writer;
        {
            // The inner block closes the archive before the same path is written again below.
            PFSArchive archive(file(CAVE + ".s3d"));
            ASSERT_TRUE(archive.isOpen());
            for (const QString &name : archive.files()) {
                if (!bomb.dropped.contains(name))
                    writer.addFile(name, archive.unpackFile(name));
            }
        }
        // objectModel opens the archive on disk, which still holds the original objects.wld here
        // even if the bomb drops that file. After writeFile it would read the bomb's version.
        bomb.build(writer, objectModel());
        ASSERT_TRUE(writer.writeFile(file(CAVE + ".s3d")));
    }

    // The first model that the cave's placed objects use.
    QString objectModel() const
    {
        PFSArchive archive(file(CAVE + ".s3d"));
        std::unique_ptr<WLDData> wld(WLDData::fromArchive(&archive, "objects.wld"));
        if (!wld)
            return QString();
        // Returns in the first round; the loop only serves to reach the first actor, and without
        // one the name is empty.
        for (const ActorFragment &actor : wld->table()->byClass<ActorFragment>()) {
            QString name = actor.def.name();
            return name.remove(QLatin1String("_ACTORDEF"));
        }
        return QString();
    }

    LimitedProcess run(const QStringList &arguments) const
    {
        // AddressSanitizer reserves terabytes of address space for its shadow memory and could not
        // start under the 4 GB limit, so a sanitized build passes 0.
        return LimitedProcess::run(QStringLiteral(TARVANE_ASSETS_BINARY), arguments,
                                   SANITIZED ? 0 : ADDRESS_SPACE, DEADLINE_MS);
    }
};

const Bomb BOMBS[] = {
    {"a 57-byte bitmap of height -167,768,048",
     [](PfsWriter &writer, const QString &) { writer.addFile("floor80.bmp", tallBitmap()); },
     {"floor80.bmp"},
     true,
     {"floor80.bmp", "167768048"}},
    {"a string table of 1.9 GB",
     [](PfsWriter &writer, const QString &) {
         // The header announces 1,900,000,000 bytes of strings and no fragment; with its own 28
         // bytes that makes the entry size below.
         writer.addRepeatedFile(CAVE + ".wld", wldHeader(0, 1900000000u), QByteArray(1, '\0'),
                                1900000028u);
     },
     {CAVE + ".wld"},
     false,
     {CAVE + ".wld", "asks for 1900000028 bytes"}},
    {"a fragment count of 2^31 and 237 million empty fragments",
     [](PfsWriter &writer, const QString &) {
         // The count, 2,147,483,648, is far above the 237 million fragments present. These take
         // 2,844,000,028 bytes, which fits an unsigned 32-bit size but not a signed one.
         writer.addRepeatedFile(CAVE + ".wld", wldHeader(0x80000000u, 0), emptyFragment(0x08),
                                28 + 237000000u * 12);
     },
     {CAVE + ".wld"},
     false,
     {CAVE + ".wld", "asks for"}},
    {"sixteen million mesh definitions that the archive can hold",
     [](PfsWriter &writer, const QString &) {
         writer.addFile("padding.bin", noise(4 << 20));
         // Here the count is true: 16,777,216 fragments of 12 bytes fill the entry exactly, about
         // 201 MB.
         writer.addRepeatedFile(CAVE + ".wld", wldHeader(1 << 24, 0), emptyFragment(0x36),
                                28 + (12u << 24));
     },
     {CAVE + ".wld"},
     false,
     {CAVE + ".wld", "16777216 fragments asks for"}},
    // Kept as runs, every region's list takes a few bytes: all of them load, and the zone
    // fails only for want of a region tree.
    {"65,535 regions that see every region",
     [](PfsWriter &writer, const QString &) { writer.addFile(CAVE + ".wld", allSeeingRegions()); },
     {CAVE + ".wld"},
     false,
     {CAVE, "0 region trees and 65535 regions"}},
    {"65,535 objects sharing one lighting definition of 65,535 colours",
     [](PfsWriter &writer, const QString &model) {
         writer.addFile("objects.wld", sharedLighting(model));
     },
     {"objects.wld"},
     true,
     {"", "objects 65535"}},
    {"an entry that claims 2 GB",
     [](PfsWriter &writer, const QString &) {
         // The entry really holds 2,100,000 bytes, about a thousandth of its claim.
         writer.addFileClaiming("floor80.bmp", noise(2100000), 2000000000u);
     },
     {"floor80.bmp"},
     true,
     {"floor80.bmp", "asks for 2000000000 bytes"}},
    {"sixteen 4096 x 4096 DXT1 textures",
     [](PfsWriter &writer, const QString &) {
         writer.addFile("padding.bin", noise(3 << 20));
         for (const QString &name : floorTextures())
             addDxt1(writer, name, 4096);
     },
     floorTextures(),
     true,
     {"floor"}},
    {"sixteen 8192 x 8192 DXT1 textures",
     [](PfsWriter &writer, const QString &) {
         // Unpacked to 4 bytes a pixel, one such texture takes 256 MiB and sixteen take 4 GiB;
         // those of side 4096 take a quarter of that.
         writer.addFile("padding.bin", noise(9 << 20));
         for (const QString &name : floorTextures())
             addDxt1(writer, name, 8192);
     },
     floorTextures(),
     true,
     {"floor160.bmp", "8192 x 8192"}},
};

TEST_F(HostileFilesTest, EachBombFailsItsFileWithALineInsteadOfTakingTheMemory)
{
    for (const Bomb &bomb : BOMBS) {
        SCOPED_TRACE(bomb.what);
        // The framework has already called SetUp once. Calling it again writes the demo world
        // anew, so that this bomb starts from the original cave and not from the previous bomb's
        // archive.
        SetUp();
        rewriteCave(bomb);
        const QString glb = file("cave.glb");
        const struct
        {
            const char *command;
            QStringList arguments;
        } runs[] = {
            {"check", {"check", assets.path(), CAVE}},
            {"export-zone", {"export-zone", assets.path(), CAVE, "-o", glb}},
        };
        for (const auto &r : runs) {
            SCOPED_TRACE(r.command);
            const LimitedProcess result = run(r.arguments);
            const QString output = result.out + result.err;
            EXPECT_FALSE(result.timedOut) << result.milliseconds << " ms";
            EXPECT_EQ(result.signal, 0) << output.right(2000).toStdString();
            EXPECT_EQ(result.exitCode, bomb.loads ? 0 : 1) << output.right(2000).toStdString();
            // The sanitizer's own bookkeeping raises the peak, so the figure says nothing about
            // the program there.
            if (!SANITIZED) {
                EXPECT_LT(result.peakKiB, PEAK_KIB);
            }
            const bool checking = QString(r.command) == "check";
            // "check" has to name each text, "export-zone" only the first. So named needs at least
            // one entry, and its first must fit both commands.
            for (const QString &text : checking ? bomb.named : QStringList(bomb.named.first())) {
                EXPECT_TRUE(output.contains(text)) << text.toStdString() << " in:\n"
                                                   << output.right(2000).toStdString();
            }
            if (checking) {
                EXPECT_TRUE(result.out.contains(CAVE + (bomb.loads ? "\tok" : "\tfailed\t")))
                    << result.out.toStdString();
            }
            // Prints the measured figures even on success, to show how near a bomb comes to the
            // limits.
            std::printf("%s, %s: exit %d, %ld MiB, %lld ms\n", bomb.what, r.command,
                        result.exitCode, result.peakKiB / 1024,
                        static_cast<long long>(result.milliseconds));
        }
    }
}

} // namespace
