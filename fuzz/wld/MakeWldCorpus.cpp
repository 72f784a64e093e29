// Writes a seed corpus for fuzz_wld: small WLD files of every shape the
// loader meets, made with the asset kit.
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"
#include "tools/sample/SampleAssets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// False if the file cannot be opened or takes fewer bytes than given.
bool save(const QDir &dir, const char *name, const QByteArray &data)
{
    QFile file(dir.filePath(QLatin1String(name)));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// One fragment of every kind with a class of its own, each with a body of
// counts, references and floats that the class can read some way into.
QByteArray everyClass()
{
    WldWriter wld;
    // The loop needs something to point at on its first pass, so this fragment comes first; its
    // name is also the target of nameRef() below.
    unsigned int previous = wld.addFragment(0x08, QStringLiteral("ROOT"), QByteArray());
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        // Kinds without a class of their own report the base class name and are skipped.
        if (qstrcmp(WLDFragmentTable::className(kind), "WLDFragment") == 0) {
            continue;
        }
        WldBody body(&wld);
        body.u32(0x3).u32(2).ref(previous).nameRef(QStringLiteral("ROOT"));
        body.u32(1).f32(1.0f).f32(-2.5f).u16(3).u16(1).encodedString(QStringLiteral("x.bmp"));
        // Each fragment refers to the one added before it, forming a chain through the whole file.
        // The name uses the decimal kind: 0x10 becomes K16.
        previous = wld.addFragment(kind, QStringLiteral("K%1").arg(kind), body);
    }
    return wld.toByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fputs("Usage: make_wld_corpus OUTDIR\n", stderr);
        return 2;
    }
    QDir dir(app.arguments().at(1));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "make_wld_corpus: cannot create '%s'\n", qPrintable(dir.path()));
        return 1;
    }

    WldWriter plain;
    // Three variations in one file: a named fragment with a body, one with neither name nor body,
    // and one whose body starts with reference 0.
    plain.addFragment(0x08, QStringLiteral("A"), QByteArray("body"));
    plain.addFragment(0x16, QString(), QByteArray());
    plain.addFragment(0x08, QStringLiteral("B"), WldBody().ref(0).i32(-1).data());

    WldWriter highKinds;
    // Kinds 64 and 63 lie on either side of a power of two.
    highKinds.addFragment(64, QStringLiteral("HIGH"), QByteArray(8, 'h'));
    highKinds.addFragment(0x3F, QStringLiteral("TOP"), QByteArray());

    // Works on a copy, so plain itself is saved intact. The copy claims 100 fragments while
    // holding three.
    WldWriter cut = plain;
    cut.overrideFragmentCount(100);
    cut.overrideFragmentSize(1, 40);

    // The chain stops at the first file that fails, so later ones are not written and the message
    // names just the directory.
    const bool ok = save(dir, "empty.wld", WldWriter().toByteArray()) &&
                    save(dir, "plain.wld", plain.toByteArray()) &&
                    save(dir, "high-kinds.wld", highKinds.toByteArray()) &&
                    save(dir, "cut.wld", cut.toByteArray()) &&
                    save(dir, "every-class.wld", everyClass()) &&
                    save(dir, "sample.wld", SampleAssets::sampleWld());
    if (!ok) {
        std::fprintf(stderr, "make_wld_corpus: cannot write into '%s'\n", qPrintable(dir.path()));
        return 1;
    }
    return 0;
}
