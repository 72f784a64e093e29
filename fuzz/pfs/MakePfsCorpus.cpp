/*
 * Fills a folder with five archives that differ in block size, directory order, extra names and an
 * empty entry. The writers are set up first, then one loop over a table serialises and saves each,
 * stopping at the first failure.
 */
#include "fuzz/support/SeedDirectory.h"
#include "tools/assetkit/PfsWriter.h"

// Writes a handful of small archives into OUTDIR as a fuzzing seed corpus.
namespace {

// Runs of three equal bytes step through eleven values and start over after 33 bytes: from 'a',
// three each of 'a' to 'k', then 'a' again at i = 33.
QByteArray text(int size, char first)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) {
        out[i] = static_cast<char>(first + (i / 3) % 11);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        PfsWriter single;
        single.addFile("zone.wld", text(200, 'a'));

        PfsWriter multi;
        multi.setBlockSize(64);
        multi.addFile("tree.bmp", text(300, 'A'));
        multi.addFile("rock.wld", text(150, '0'));

        PfsWriter extra;
        extra.addFile("only.wld", text(80, 'k'));
        // Neither name gets an addFile() call, so no contents are supplied for it.
        extra.addExtraName("ghost.bmp");
        extra.addExtraName("ghost.wld");

        PfsWriter reversed;
        reversed.setBlockSize(100);
        reversed.addFile("a.wld", text(120, 'a'));
        reversed.addFile("b.wld", text(90, 'b'));
        reversed.addFile("c.wld", text(60, 'c'));
        reversed.setReverseDirectory();
        reversed.setNameListSlot(0);

        PfsWriter empty;
        empty.addFile("empty.txt", QByteArray());
        empty.addFile("after.txt", text(40, 'x'));

        // Holds references, so the writers above must outlive the loop.
        const struct
        {
            const char *name;
            const PfsWriter &writer;
        } archives[] = {
            {"single.s3d", single},     {"multi.s3d", multi}, {"extra.s3d", extra},
            {"reversed.s3d", reversed}, {"empty.s3d", empty},
        };
        for (const auto &archive : archives) {
            if (!out.save(archive.name, archive.writer.toByteArray()))
                return false;
        }
        return true;
    });
}
