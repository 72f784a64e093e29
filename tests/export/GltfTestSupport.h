#ifndef TARVANE_TESTS_EXPORT_GLTFTESTSUPPORT_H
#define TARVANE_TESTS_EXPORT_GLTFTESTSUPPORT_H

#include "game/export/TinyGltf.h"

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

#endif
