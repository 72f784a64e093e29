#ifndef TARVANE_TESTS_GAME_PACK_PACKASSETS_H
#define TARVANE_TESTS_GAME_PACK_PACKASSETS_H

#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/ObjectArchiveWriter.h"

#include <QString>

// Complete archives for the pack tests, made with the asset kit.
namespace PackAssets {

// A two-bone character of that code: palette CH01 (from chest.bmp) and HE01 (from
// head.dds), main mesh, a head part XXXHE00 and, when skinned, a skin-1 head XXXHE01 and a
// skin-1 chest material XXXCH0101_MDF; animations C01 (10 frames) and L01 (5 frames) on the
// second bone when animated.
CharacterArchiveWriter::Character character(const QString &code, bool skinned, bool animated);
// The textures the characters name.
void addCharacterTextures(CharacterArchiveWriter &writer);

// A one-triangle object with one material from chest.bmp.
ObjectArchiveWriter::Object object(const QString &name);
void addObjectTextures(ObjectArchiveWriter &writer);

} // namespace PackAssets

#endif
