// Writes a seed corpus for fuzz_wld: small WLD files of every shape the
// loader meets, made with the asset kit.
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "fuzz/support/SeedDirectory.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"
#include "tools/sample/SampleAssets.h"

namespace {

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
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        WldWriter plain;
        plain.addFragment(0x08, QStringLiteral("A"), QByteArray("body"));
        plain.addFragment(0x16, QString(), QByteArray());
        plain.addFragment(0x08, QStringLiteral("B"), WldBody().ref(0).i32(-1).data());

        WldWriter highKinds;
        highKinds.addFragment(64, QStringLiteral("HIGH"), QByteArray(8, 'h'));
        highKinds.addFragment(0x3F, QStringLiteral("TOP"), QByteArray());

        WldWriter cut = plain;
        cut.overrideFragmentCount(100);
        cut.overrideFragmentSize(1, 40);

        return out.save("empty.wld", WldWriter().toByteArray()) &&
               out.save("plain.wld", plain.toByteArray()) &&
               out.save("high-kinds.wld", highKinds.toByteArray()) &&
               out.save("cut.wld", cut.toByteArray()) &&
               out.save("every-class.wld", everyClass()) &&
               out.save("sample.wld", SampleAssets::sampleWld());
    });
}
