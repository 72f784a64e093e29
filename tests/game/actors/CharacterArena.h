#ifndef TARVANE_TESTS_GAME_ACTORS_CHARACTERARENA_H
#define TARVANE_TESTS_GAME_ACTORS_CHARACTERARENA_H

#include "core/catalogue/SpawnInfo.h"
#include "core/math/Vectors.h"
#include "tests/support/VecNear.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A zone of three regions lying along x, each seeing all three: region 1 covers 0 ≤ x < 10
// and region 2 10 ≤ x < 20, each with a floor at height 0 for 0 ≤ y ≤ 20; region 3, from
// x = 20 on, holds only a wall across the floor at x = 20, from z = -1 to 10.
//
// Beside it, the zone's character archive holds the human male HUM. Its palette has the
// slots CH01, LG01 and HE01, with skin-1 materials for CH01 and LG01. A root bone PE has the
// children HEAD_POINT, R_POINT (resting at (0.5, -0.25, 1.5)) and L_POINT; the bounding
// radius is 3; each animation below has four frames that keep the root at the origin. The
// human female HUF has a single bone and no head point; her mesh's top is HUF_TOP above it.
namespace CharacterArena {

const char *const ZONE = "arena";
const float BOUNDING_RADIUS = 3.0f;
const float CAPSULE_HEIGHT = 2.0f * BOUNDING_RADIUS * 0.673f;
const float CAPSULE_RADIUS = CAPSULE_HEIGHT / 6.0f;
const float WALL_X = 20.0f;
const vec3 R_POINT_REST(0.5f, -0.25f, 1.5f);
const vec3 HEAD_POINT_REST(0, 0, 2);
const float HUF_TOP = 2.5f;

QStringList animationCodes();

// "<assetDir>/arena.s3d", its object archive and "<assetDir>/arena_chr.s3d".
bool write(const QString &assetDir);
// "<assetDir>/gequip.s3d" with the held item IT15.
bool writeEquipment(const QString &assetDir);

// A zone of two regions along x with the same human: region 1 has the floor at height 0 for
// 0 <= x < 10 and 0 <= y <= 20 (west of x = 0 there is no floor); region 2, from x = 10 on,
// holds for y <= 10 a face rising 76 degrees to STEEP_TOP and for y >= 10 a ramp rising 22
// degrees to RAMP_TOP.
const char *const SLOPES = "slopes";
const vec3 STEEP_TOP(13.0f, 0.0f, 12.0f);
const vec3 RAMP_TOP(20.0f, 0.0f, 4.0f);
bool writeSlopes(const QString &assetDir);

// A human of that type at the position.
SpawnInfo spawn(unsigned spawnID, unsigned spawnType, const vec3 &position);

} // namespace CharacterArena

testing::AssertionResult near(float actual, float expected, float tolerance = 1e-3f);

#endif
