// Writes the seed corpus of the fuzz_session target into the directory given
// on the command line: one file per scenario, in the fuzz target's input
// format (an options byte, then length-prefixed datagrams).

#include "tests/network/TestPeer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVector>

#include <cstdio>

namespace {

// Used by the keyed peer for its checksums and also written into the response datagram of the
// session seed.
const uint32_t FUZZ_KEY = 0x5eed1234u;

// Bits that are combined in the first byte of a seed: Compressed, Keyed and Tick together give 13.
enum Option
{
    Compressed = 1,
    RepairChecksum = 2,
    Tick = 4,
    Keyed = 8
};

// Lengths are two bytes, high byte first, so a datagram can have at most 65535 bytes. With options
// 0 and one datagram of 5 bytes the file begins 00 00 05.
QByteArray input(int options, const QVector<QByteArray> &datagrams)
{
    QByteArray bytes(1, char(options));
    for (const QByteArray &datagram : datagrams)
        bytes += TestPeer::be16(uint16_t(datagram.size())) + datagram;
    return bytes;
}

// High half first: 512 becomes 00 00 02 00.
QByteArray be32(uint32_t value)
{
    return TestPeer::be16(uint16_t(value >> 16)) + TestPeer::be16(uint16_t(value));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the directory itself along with missing parents, and succeeds if it already exists.
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // The peers serve only to build datagrams here; nothing is sent. Their key and compression
    // settings decide the checksum and the flag byte.
    TestPeer plain;
    TestPeer packed;
    packed.setCompressed(true);
    TestPeer keyed;
    keyed.setKey(FUZZ_KEY);
    keyed.setCompressed(true);

    // 152 bytes in all, cut into fragments of 50, 50 and 52; the first is preceded by the total as
    // four bytes, 00 00 00 98.
    const QByteArray message = QByteArray("\x12\x34", 2) + QByteArray(150, 'm');
    const QByteArray inner = TestPeer::subPacket(9, TestPeer::be16(1) + "inner") +
                             TestPeer::subPacket(21, TestPeer::be16(0));
    const QByteArray unwrapped = QByteArray("\x34\x12", 2) + "body";
    // The flag goes between the first and second byte, not in front of both. In the deflated form
    // below, the second byte is therefore part of the compressed data.
    const QByteArray unwrappedStored = QByteArray("\x34\xa5\x12", 3) + "body";
    const QByteArray unwrappedDeflated =
        QByteArray("\x34\x5a", 2) + TestPeer::deflated(QByteArray("\x12") + QByteArray(40, 'b'));
    // The hand-built unwrapped datagrams get their checksum appended here, with key 0. The gap
    // seed sends 0, 2, 3, 1 and 1 again, which covers a hole, its filling and a duplicate.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } seeds[] = {
        {"sequenced", input(0, {plain.sequenced(9, 0, "first"), plain.sequenced(9, 1, "next")})},
        {"compressed", input(Compressed, {packed.sequenced(9, 0, QByteArray(64, 'c')),
                                          packed.sequenced(9, 1, "short")})},
        {"keyed", input(Compressed | Keyed | Tick,
                        {keyed.sequenced(9, 0, QByteArray(30, 'k')), keyed.sequenced(9, 1, "k")})},
        {"combined",
         input(Tick, {plain.datagram(3, TestPeer::subPacket(9, TestPeer::be16(0) + "zero") +
                                            TestPeer::subPacket(3, inner) +
                                            TestPeer::subPacket(17, TestPeer::be16(0)))})},
        {"fragments", input(0, {plain.sequenced(13, 0, be32(message.size()) + message.left(50)),
                                plain.sequenced(13, 1, message.mid(50, 50)),
                                plain.sequenced(13, 2, message.mid(100))})},
        {"unwrapped",
         input(Compressed,
               {packed.datagram(0, ""),
                unwrappedStored + TestPeer::be16(TestPeer::checksum(unwrappedStored, 0)),
                unwrappedDeflated + TestPeer::be16(TestPeer::checksum(unwrappedDeflated, 0))})},
        {"unwrapped-plain",
         input(0, {unwrapped + TestPeer::be16(TestPeer::checksum(unwrapped, 0))})},
        {"gap", input(Tick, {plain.sequenced(9, 0, "a"), plain.sequenced(9, 2, "c"),
                             plain.sequenced(9, 3, "d"), plain.sequenced(9, 1, "b"),
                             plain.sequenced(9, 1, "b")})},
        {"session", input(RepairChecksum, {TestPeer::be16(2) + be32(1) + be32(FUZZ_KEY) +
                                               QByteArray("\0\1\0", 3) + be32(512) + be32(0),
                                           plain.control(21, 0), plain.control(17, 0),
                                           plain.datagram(5, be32(1) + TestPeer::be16(6))})},
    };
    for (const auto &seed : seeds) {
        QFile file(dir.filePath(QString::fromLatin1(seed.name)));
        // Opening for writing truncates, so a second run replaces the old seeds. A short write
        // counts as a failure and ends the run, leaving the files already written in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
