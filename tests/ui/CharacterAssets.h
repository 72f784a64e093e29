#ifndef TARVANE_TESTS_UI_CHARACTERASSETS_H
#define TARVANE_TESTS_UI_CHARACTERASSETS_H

#include "tools/assetkit/CharacterArchiveWriter.h"

#include <QString>
#include <QStringList>

// Character archives for the viewer tests, made with the asset kit.
namespace CharacterAssets {

// A character of that code whose main mesh is a red square of 4 × 4 units in its y-z plane,
// seen from both sides, the upper half hanging from a second bone one unit above the root;
// a green head part XXXHE00. With skins, skin 1 has its own head XXXHE01 and a blue chest
// material. With bones, a two-bone skeleton with the named animations, each of 10 frames that
// move the second bone; without, no skeleton.
CharacterArchiveWriter::Character character(const QString &code, bool skinned, bool withBones,
                                            const QStringList &animations = QStringList());

// An animation whose every frame holds the second bone at that height above the root.
void addStillAnimation(CharacterArchiveWriter::Character &c, const QString &code, float height);

// Writes the characters and the textures they name into an archive at path.
bool writeArchive(const QString &path, const QVector<CharacterArchiveWriter::Character> &chars);

} // namespace CharacterAssets

#endif
