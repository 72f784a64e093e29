/*
 * Checks how PFSArchive opens an archive and unpacks files, on images that are built in memory,
 * mostly by PfsWriter. A test writes its image to a temporary directory, opens it while stderr is
 * captured, then compares names, contents and messages. Damage is done by overwriting parts of a
 * finished image: its first word leads to the directory, which is a count and 12-byte entries
 * holding an offset at +4 and a size at +8. Damage to the directory or name list must stop the
 * opening, while a damaged entry only shows when its file is unpacked.
 */
#include "core/pfs/PFSArchive.h"
#include "tools/assetkit/PfsWriter.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Compressible, but different for every file and offset.
QByteArray pattern(int size, int seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) {
        // Seven neighbouring bytes share a base and the cast keeps the low eight bits: seed 3
        // starts 0 1 2 3 4 0 1 5.
        out[i] = static_cast<char>((i / 7) * seed + i % 5);
    }
    return out;
}

quint32 le32(const QByteArray &bytes, int pos)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + pos;
    // The top byte is widened before the shift, since as a promoted int a value from 0x80 up would
    // run into the sign bit. Four bytes must lie from pos on.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
}

void setLE32(QByteArray &bytes, int pos, quint32 value)
{
    // Low byte first and in place, so nothing after it moves: 400 becomes 90 01 00 00.
    for (int i = 0; i < 4; ++i) {
        bytes[pos + i] = static_cast<char>(value >> (8 * i));
    }
}

// Position of the index-th file entry (the name-list entry skipped) of the
// directory, so damage can be aimed at its offset (+4) or size (+8).
int fileEntryPos(const QByteArray &bytes, int index)
{
    const int directory = static_cast<int>(le32(bytes, 0));
    const int count = static_cast<int>(le32(bytes, directory));
    for (int i = 0, files = 0; i < count; ++i) {
        const int pos = directory + 4 + 12 * i;
        // files counts only entries other than the name list, as && leaves it alone on
        // DIRECTORY_CRC. With the name list in slot 0, index 0 gives directory + 16.
        if (le32(bytes, pos) != PFSArchive::DIRECTORY_CRC && files++ == index) {
            return pos;
        }
    }
    return -1;
}

// Googletest makes a fresh fixture for each test, so the directory and the numbering start anew;
// within a test each image gets its own file name.
class PFSArchiveTest : public testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QString("archive%1.s3d").arg(m_count++));
        // Flushed and closed when it goes out of scope at the return, before a caller opens the
        // path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Opens an image from disk. The capture spans the constructor alone, so messages holds what
    // opening printed and nothing from later unpacking; without the pointer the output is dropped.
    std::unique_ptr<PFSArchive> open(const QByteArray &bytes, std::string *messages = nullptr)
    {
        const QString path = write(bytes);
        testing::internal::CaptureStderr();
        std::unique_ptr<PFSArchive> archive(new PFSArchive(path));
        const std::string printed = testing::internal::GetCapturedStderr();
        if (messages) {
            *messages = printed;
        }
        return archive;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(PFSArchiveTest, UnpacksFilesOfSeveralBlocks)
{
    PfsWriter writer;
    // 1000 bytes make ten full blocks, 250 make two and a short one of 50.
    writer.setBlockSize(100);
    // An arbitrary version must neither stop the opening nor print a message.
    writer.setVersion(0xDEADBEEF);
    const QByteArray big = pattern(1000, 3);
    const QByteArray odd = pattern(250, 5);
    writer.addFile("zone.wld", big);
    writer.addFile("tree.bmp", odd);
    writer.addFile("empty.txt", QByteArray());
    std::string messages;
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray(), &messages);
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(messages, "");
    EXPECT_EQ(archive->files(), QStringList({"zone.wld", "tree.bmp", "empty.txt"}));
    EXPECT_EQ(archive->unpackFile("zone.wld"), big);
    EXPECT_EQ(archive->unpackFile("tree.bmp"), odd);
    // An empty result also stands for failure, so the list of names above is what shows that this
    // file is known.
    EXPECT_TRUE(archive->unpackFile("empty.txt").isEmpty());
    EXPECT_EQ(archive->unpackFile("zone.wld"), big) << "every unpack starts afresh";
}

TEST_F(PFSArchiveTest, HighlyCompressibleEntryIsNotMistakenForHostile)
{
    PfsWriter writer;
    // One block of 4194304 zeros. Deflate reaches at most about 1032 to 1, which brings this to
    // little more than 4 KiB, so a limit on claimed sizes must leave room up to that ratio.
    writer.setBlockSize(4 << 20);
    writer.setCompressionLevel(9);
    const QByteArray zeros(4 << 20, '\0');
    writer.addFile("zeros.bin", zeros);
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(archive->unpackFile("zeros.bin"), zeros);
}

TEST_F(PFSArchiveTest, NamesPairWithEntriesByAscendingOffset)
{
    // order and reverse change the directory only; files() must come back in the order of storage
    // in each case. A slot of 99 is beyond the four files and puts the name list last.
    const struct
    {
        const char *name;
        QVector<int> order;
        bool reverse;
        int nameListSlot;
    } cases[] = {
        {"stored order, name list last", {}, false, 99},
        {"reversed, name list first", {}, true, 0},
        {"shuffled, name list in the middle", {2, 0, 3, 1}, false, 2},
        {"shuffled, name list first", {3, 1, 0, 2}, false, 0},
    };
    const QStringList names = {"a.wld", "b.bmp", "c.dds", "d.wld"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PfsWriter writer;
        writer.setBlockSize(64);
        for (int i = 0; i < names.size(); ++i) {
            writer.addFile(names[i], pattern(100 + 30 * i, i + 2));
        }
        if (c.reverse) {
            writer.setReverseDirectory();
        } else {
            writer.setDirectoryOrder(c.order);
        }
        writer.setNameListSlot(c.nameListSlot);
        std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
        ASSERT_TRUE(archive->isOpen());
        EXPECT_EQ(archive->files(), names);
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(archive->unpackFile(names[i]), pattern(100 + 30 * i, i + 2)) << i;
        }
    }
}

TEST_F(PFSArchiveTest, SurplusNamesAreListedButNotIndexed)
{
    PfsWriter writer;
    writer.addFile("real.bmp", pattern(300, 7));
    writer.addExtraName("ghost.bmp");
    writer.addExtraName("other.wld");
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
    ASSERT_TRUE(archive->isOpen());
    // The one file entry pairs with the first name; the two left over are still listed, yet
    // findEntry() refuses them.
    EXPECT_EQ(archive->files(), QStringList({"real.bmp", "ghost.bmp", "other.wld"}));
    EXPECT_EQ(archive->unpackFile("real.bmp"), pattern(300, 7));
    EXPECT_TRUE(archive->unpackFile("ghost.bmp").isEmpty());
    EXPECT_TRUE(archive->unpackFile("other.wld").isEmpty());

    PFSEntry entry;
    ASSERT_TRUE(archive->findEntry("real.bmp", &entry));
    EXPECT_EQ(entry.size, 300u);
    EXPECT_FALSE(archive->findEntry("ghost.bmp", &entry));
    EXPECT_FALSE(archive->findEntry("REAL.BMP", nullptr));
}

TEST_F(PFSArchiveTest, SurplusEntriesAndRepeatedNames)
{
    // Three file entries, two names, the same one twice: the later pair wins
    // and the third entry gets no name.
    PfsWriter writer;
    writer.addFile("one", pattern(40, 2));
    writer.addFile("two", pattern(50, 3));
    writer.addFile("three", pattern(60, 4));
    QByteArray names;
    // Two names: length 4 without a NUL, and length 5 whose NUL is the literal's own, the last of
    // the 21 bytes. Both must read as "same". The length is passed because append would otherwise
    // stop at the first NUL.
    names.append("\x02\0\0\0\x04\0\0\0same\x05\0\0\0same", 21);
    names.append('\0');
    writer.setRawNameList(names);
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(archive->files(), QStringList({"same", "same"}));
    // Pairing goes by offset: the first "same" gets the 40 bytes of "one", the second the 50 of
    // "two", which remain.
    EXPECT_EQ(archive->unpackFile("same"), pattern(50, 3));
    EXPECT_TRUE(archive->unpackFile("three").isEmpty());
}

TEST_F(PFSArchiveTest, NamesMatchCaseSensitively)
{
    PfsWriter writer;
    writer.addFile("Tree.BMP", pattern(64, 9));
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(archive->unpackFile("Tree.BMP"), pattern(64, 9));
    EXPECT_TRUE(archive->unpackFile("tree.bmp").isEmpty());
    EXPECT_TRUE(archive->unpackFile("TREE.BMP").isEmpty());
}

TEST_F(PFSArchiveTest, EmptyNameListOpensWithNothingIndexed)
{
    PfsWriter writer;
    writer.addFile("a", pattern(10, 1));
    // A name count of 0 is valid, unlike a name list of no bytes, which fails to open in the
    // damage test below.
    writer.setRawNameList(QByteArray(4, '\0'));
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
    EXPECT_TRUE(archive->isOpen());
    EXPECT_TRUE(archive->files().isEmpty());
    EXPECT_TRUE(archive->unpackFile("a").isEmpty());
}

TEST_F(PFSArchiveTest, CloseKeepsTheNamesButNoContents)
{
    PfsWriter writer;
    writer.addFile("a.wld", pattern(10, 1));
    std::unique_ptr<PFSArchive> archive = open(writer.toByteArray());
    ASSERT_TRUE(archive->isOpen());
    archive->close();
    EXPECT_FALSE(archive->isOpen());
    EXPECT_EQ(archive->files(), QStringList({"a.wld"}));
    EXPECT_TRUE(archive->unpackFile("a.wld").isEmpty());
    archive->close();
}

TEST_F(PFSArchiveTest, MissingFileFailsSilently)
{
    // The fixture's open() writes a file first, so the missing one is opened by hand.
    testing::internal::CaptureStderr();
    PFSArchive archive(m_dir.filePath("absent.s3d"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(archive.isOpen());
    EXPECT_TRUE(archive.unpackFile("anything").isEmpty());
}

// Archives that must not open, with the one message each prints.
TEST_F(PFSArchiveTest, DamagedDirectoriesAndNameListsFailToOpen)
{
    const std::string notPfs = "not a PFS archive";
    const std::string entries = "could not read entries";
    const std::string names = "could not read the file name list";
    using Configure = std::function<void(PfsWriter &)>;
    using Damage = std::function<void(QByteArray &)>;
    // configure acts on the writer before the image exists, damage on the finished bytes; a case
    // uses one and leaves the other as a no-op.
    const Configure asIs = [](PfsWriter &) {};
    const Damage none = [](QByteArray &) {};
    auto nameList = [](const QByteArray &raw) {
        return [raw](PfsWriter &w) { w.setRawNameList(raw); };
    };
    // Words of the directory: the count at 0, entry i at 4 + 12 * i.
    auto directoryWord = [](int offsetInDirectory, quint32 value) {
        // The directory is found when the damage runs, because its position is known only in the
        // finished image.
        return [=](QByteArray &bytes) {
            setLE32(bytes, static_cast<int>(le32(bytes, 0)) + offsetInDirectory, value);
        };
    };
    struct Case
    {
        std::string name;
        Configure configure;
        Damage damage;
        std::string message;
        QStringList files;
    };
    // The intact directory counts 3 entries, so a count of 4 is one too many, and 4 + 2 * 12 + 8 =
    // 36 is the size word of the third. In the name-length case the first name, "a", is complete
    // before the length 0xFFFFFF00, so it stays listed though the opening fails.
    std::vector<Case> cases = {
        {"wrong magic", asIs, [](QByteArray &b) { b[7] = '\0'; }, notPfs, {}},
        {"lower-case magic", asIs, [](QByteArray &b) { b.replace(4, 4, "pfs "); }, notPfs, {}},
        {"directory offset beyond the file",
         asIs,
         [](QByteArray &b) { setLE32(b, 0, static_cast<quint32>(b.size()) + 64); },
         entries,
         {}},
        {"directory offset at the end of the range",
         asIs,
         [](QByteArray &b) { setLE32(b, 0, 0xFFFFFFFF); },
         entries,
         {}},
        {"entry count 0", asIs, directoryWord(0, 0), entries, {}},
        {"entry count beyond the data", asIs, directoryWord(0, 0x0FFFFFFF), entries, {}},
        {"entry count one more than present", asIs, directoryWord(0, 4), entries, {}},
        {"no name-list entry", [](PfsWriter &w) { w.setNameListEntry(false); }, none, entries, {}},
        {"huge name-list size", asIs, directoryWord(4 + 2 * 12 + 8, 0xFFFFFFF0), names, {}},
        {"empty name list", nameList(QByteArray()), none, names, {}},
        {"name count beyond the data", nameList(QByteArray("\0\0\0\x40", 4)), none, names, {}},
        {"name length beyond the data",
         nameList(QByteArray("\x02\0\0\0\x02\0\0\0a\0\0\xFF\xFF\xFF", 14)),
         none,
         names,
         {"a"}},
        {"name cut short", nameList(QByteArray("\x01\0\0\0\x0A\0\0\0abc", 11)), none, names, {}},
    };
    // The header is 12 bytes, and each shorter one must fail as not being an archive, even from 8
    // bytes on, where the magic at 4 to 7 is still whole.
    for (int length = 0; length < 12; ++length) {
        cases.push_back({"header of " + std::to_string(length) + " bytes", asIs,
                         [length](QByteArray &b) { b.truncate(length); }, notPfs, QStringList()});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name-list entry is the last of the three directory entries.
        PfsWriter writer;
        writer.setBlockSize(16);
        writer.addFile("a.wld", pattern(40, 2));
        writer.addFile("b.wld", pattern(40, 3));
        c.configure(writer);
        QByteArray bytes = writer.toByteArray();
        c.damage(bytes);
        // Written without open(), because the path is part of the expected text and the same file
        // is opened twice.
        const QString path = write(bytes);
        testing::internal::CaptureStderr();
        PFSArchive archive(path);
        const std::string printed = testing::internal::GetCapturedStderr();
        std::string expected = c.message;
        // Each message names the file and ends its line.
        if (expected == notPfs) {
            expected = "The file '" + path.toStdString() + "' is not a PFS archive\n";
        } else {
            expected = "The archive '" + path.toStdString() + "': " + expected + "\n";
        }
        EXPECT_EQ(printed, expected);
        EXPECT_FALSE(archive.isOpen());
        EXPECT_EQ(archive.files(), c.files);
        EXPECT_TRUE(archive.unpackFile("a.wld").isEmpty());

        // Asked for, the message comes back instead.
        QString error;
        testing::internal::CaptureStderr();
        PFSArchive held(path, &error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(held.isOpen());
        // The held message has no newline, so one is added for the comparison.
        EXPECT_EQ(error.toStdString() + "\n", expected);
    }
}

// Damaged entries of an archive that opens: the result keeps its size and
// holds what the blocks before the damage produced, zeros after it, or is
// empty when the size itself cannot be true.
TEST_F(PFSArchiveTest, DamagedEntriesUnpackToWhatTheirIntactBlocksHold)
{
    // One file of three blocks (400, 400 and 200 bytes) stored from offset 12.
    PfsWriter writer;
    writer.setBlockSize(400);
    const QByteArray original = pattern(1000, 11);
    writer.addFile("data.bin", original);
    const QByteArray intact = writer.toByteArray();
    const int block0 = 12;
    // A block is a header of 8 bytes, compressed length then uncompressed length, and the
    // compressed data; the next block starts right behind it.
    const int block1 = block0 + 8 + static_cast<int>(le32(intact, block0));
    const int block2 = block1 + 8 + static_cast<int>(le32(intact, block1));
    const int entry = fileEntryPos(intact, 0);
    ASSERT_GT(entry, 0);

    // intactPrefix is how many leading bytes must still equal the original. A wrong length of 401
    // keeps the 400 bytes that block 0 really yields, 399 keeps 399, and in both cases later
    // blocks add nothing. b.size() - block0 - 7 is one more than the bytes that follow the header.
    // The flipped byte is the last of block 1, whose data is complete by then, so 800 bytes stay.
    const struct
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
        bool empty;
        int intactPrefix;
    } cases[] = {
        {"compressed length beyond the file",
         [&](QByteArray &b) { setLE32(b, block0, 0x7FFFFFF0); }, false, 0},
        {"compressed length one past the file's end",
         [&](QByteArray &b) { setLE32(b, block0, static_cast<quint32>(b.size() - block0 - 7)); },
         false, 0},
        {"uncompressed length too big", [&](QByteArray &b) { setLE32(b, block0 + 4, 401); }, false,
         0 + 400},
        {"uncompressed length too small", [&](QByteArray &b) { setLE32(b, block0 + 4, 399); },
         false, 399},
        {"second block claims far too much",
         [&](QByteArray &b) { setLE32(b, block1 + 4, 0x7FFFFFFF); }, false, 800},
        {"bad checksum in the second block",
         [&](QByteArray &b) { b[block2 - 1] = static_cast<char>(b[block2 - 1] ^ 0x55); }, false,
         800},
        {"block header cut by the file's end",
         [&](QByteArray &b) { setLE32(b, entry + 4, static_cast<quint32>(b.size() - 4)); }, false,
         0},
        {"data offset beyond the file",
         [&](QByteArray &b) { setLE32(b, entry + 4, static_cast<quint32>(b.size() + 4096)); },
         false, 0},
        {"huge size", [&](QByteArray &b) { setLE32(b, entry + 8, 0xFFFFFFF0); }, true, 0},
        {"size beyond what the stored bytes could inflate to",
         [&](QByteArray &b) {
             // Counts every byte from the first block to the end of the file as if it inflated by
             // 1032, deflate's limit, and claims 4096 more.
             setLE32(b, entry + 8, static_cast<quint32>((b.size() - block0) * 1032 + 4096));
         },
         true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = intact;
        c.damage(bytes);
        std::unique_ptr<PFSArchive> archive = open(bytes);
        ASSERT_TRUE(archive->isOpen());
        const QByteArray result = archive->unpackFile("data.bin");
        if (c.empty) {
            EXPECT_TRUE(result.isEmpty());
            continue;
        }
        // The size is read from the damaged entry, whose position holds because damage here
        // overwrites and never inserts.
        ASSERT_EQ(result.size(), static_cast<int>(le32(bytes, entry + 8)));
        EXPECT_EQ(result.left(c.intactPrefix), original.left(c.intactPrefix));
        EXPECT_EQ(result.mid(c.intactPrefix), QByteArray(result.size() - c.intactPrefix, '\0'));
    }
}

// Names and entries of a hand-built archive: every entry claims the one run
// of blocks stored at offset 12, however many there are.
QByteArray sharedRunArchive(int entries, const QByteArray &contents, int blockSize)
{
    PfsWriter blocks;
    blocks.setCompressionLevel(9);
    blocks.setBlockSize(blockSize);
    const QByteArray run = blocks.encodeBlocks(contents);
    QByteArray names;
    names.append(QByteArray(4, '\0'));
    setLE32(names, 0, static_cast<quint32>(entries));
    for (int i = 0; i < entries; ++i) {
        // f007.bin for i = 7, with a NUL that the length counts: 9 bytes.
        const QByteArray name = QString("f%1.bin").arg(i, 3, 10, QChar('0')).toLatin1() + '\0';
        QByteArray length(4, '\0');
        setLE32(length, 0, static_cast<quint32>(name.size()));
        names.append(length).append(name);
    }
    const QByteArray nameRun = blocks.encodeBlocks(names);

    // The 12-byte header: the directory offset is filled in once it is known, the magic sits at 4
    // and the last word stays 0.
    QByteArray bytes(12, '\0');
    bytes.replace(4, 4, "PFS ");
    bytes.append(run);
    const int nameListOffset = bytes.size();
    bytes.append(nameRun);
    const int directory = bytes.size();
    setLE32(bytes, 0, static_cast<quint32>(directory));
    // A count and three words for each entry, name list included, then 8 bytes of zeros: 48 bytes
    // for two files.
    QByteArray words((1 + 3 * (entries + 1)) * 4 + 8, '\0');
    setLE32(words, 0, static_cast<quint32>(entries + 1));
    for (int i = 0; i < entries; ++i) {
        // A number other than DIRECTORY_CRC, which marks the name-list entry; offset 12 is the
        // first byte behind the header.
        setLE32(words, 4 + 12 * i, static_cast<quint32>(i + 1));
        setLE32(words, 8 + 12 * i, 12);
        setLE32(words, 12 + 12 * i, static_cast<quint32>(contents.size()));
    }
    setLE32(words, 4 + 12 * entries, PFSArchive::DIRECTORY_CRC);
    setLE32(words, 8 + 12 * entries, static_cast<quint32>(nameListOffset));
    setLE32(words, 12 + 12 * entries, static_cast<quint32>(names.size()));
    bytes.append(words);
    return bytes;
}

// Each entry alone is within what its stored bytes could inflate to, so only the archive's own
// bound keeps the entries from multiplying the run. Past it, the smallest claims are served
// and the rest unpack to nothing.
TEST_F(PFSArchiveTest, EntriesSharingOneRunUnpackNoMoreThanTheArchiveCould)
{
    // 300 names for 1 MiB claim 314572800 bytes, which would take an archive of more than 300000
    // bytes to hold, and this one stores the run once. Two or three names stay below the bound and
    // must all unpack.
    const struct
    {
        const char *name;
        int entries;
        QByteArray contents;
        int blockSize;
        bool allUnpack;
    } cases[] = {
        {"two names for 1 MiB of zeros in blocks", 2, QByteArray(1 << 20, '\0'),
         PfsWriter::DEFAULT_BLOCK_SIZE, true},
        {"a few names for the same data", 3, pattern(4000, 3), 4000, true},
        {"three hundred names for 1 MiB of zeros in blocks", 300, QByteArray(1 << 20, '\0'),
         PfsWriter::DEFAULT_BLOCK_SIZE, false},
        {"three hundred names for one block", 300, QByteArray(256 << 10, '\0'), 256 << 10, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = sharedRunArchive(c.entries, c.contents, c.blockSize);
        std::string messages;
        std::unique_ptr<PFSArchive> archive = open(bytes, &messages);
        ASSERT_TRUE(archive->isOpen());
        ASSERT_EQ(archive->files().size(), c.entries);
        qint64 unpacked = 0;
        int whole = 0;
        for (const QString &name : archive->files()) {
            const QByteArray contents = archive->unpackFile(name);
            unpacked += contents.size();
            if (contents == c.contents) {
                ++whole;
            } else {
                EXPECT_TRUE(contents.isEmpty()) << name.toStdString();
            }
        }
        // 1032 is deflate's greatest ratio and the 1024 an allowance on top, so the sum is held to
        // what the whole file could inflate to.
        EXPECT_LE(unpacked, qint64(bytes.size()) * 1032 + 1024);
        if (c.allUnpack) {
            EXPECT_EQ(whole, c.entries);
            EXPECT_EQ(messages, "");
        } else {
            EXPECT_GT(whole, 0) << "the first files still unpack";
            EXPECT_LT(whole, c.entries);
            // open() captures only the constructor's output, so the bound has to be applied and
            // reported on opening.
            EXPECT_NE(messages.find("more than its size can hold"), std::string::npos) << messages;
        }
    }
}

} // namespace
