#ifndef TARVANE_TESTS_EXPORT_GLTFTESTSUPPORT_H
#define TARVANE_TESTS_EXPORT_GLTFTESTSUPPORT_H

#include "export/TinyGltf.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

// The demo world, written once per test program into a temporary directory.
QString demoWorldDir();

// Runs the glTF validator on the file; succeeds when it reports no errors, else fails with
// its report.
testing::AssertionResult passesValidator(const QString &path);

// Reads a binary glTF file back, images left undecoded.
testing::AssertionResult loadGlb(const QString &path, tinygltf::Model &model);

// The floats of an accessor of float components, in order.
std::vector<float> floats(const tinygltf::Model &model, int accessor);
// The values of an index accessor of one, two or four bytes.
std::vector<uint32_t> indices(const tinygltf::Model &model, int accessor);

// How the triangles of every mesh face against their vertex normals: front faces wound
// counter-clockwise agree with normals pointing out of them. Degenerate triangles, and those
// whose normals lie almost in their plane, as where flat and smooth shading meet, are skipped.
struct WindingCount
{
    int agree = 0;
    int disagree = 0;
    int skipped = 0;
};
WindingCount countWinding(const tinygltf::Model &model);

// The file's contents, or "(missing)".
QByteArray contents(const QString &path);

#endif
