#ifndef TARVANE_TOOLS_SAMPLE_SAMPLEASSETS_H
#define TARVANE_TOOLS_SAMPLE_SAMPLEASSETS_H

#include <QByteArray>
#include <QString>

// A small archive to try the asset tools on: sample.wld, a texture it names
// and a short text file.
//
// sample.wld holds a material chain (bitmap name, sprite definition, sprite,
// material definition, palette) linked by fragment numbers, an actor
// definition with an actor that refers to it by name, and a fragment of a
// kind without a class of its own.
class SampleAssets
{
public:
    static QByteArray sampleWld();
    static QByteArray sampleBitmap();
    static QByteArray sampleArchive();
    // Writes OUTDIR/sample.s3d; false when it cannot.
    static bool writeSampleArchive(const QString &directory);
};

#endif
