/*
 * Reads a placement in stages and accepts a body that ends between them, leaving later fields at
 * their defaults.
 */
#include "core/wld/fragments/ActorFragment.h"

#include "core/wld/fragments/FragmentBody.h"

ActorFragment::ActorFragment() {}

ActorFragment::~ActorFragment() {}

bool ActorFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    float a = 0.0f, b = 0.0f, c = 0.0f;
    float s = 0.0f, t = 0.0f;
    const bool placed =
        reader->unpackFields("RIrfff", &def, &flags, &ref, &location.x, &location.y, &location.z);
    // A height strictly between -32768 and -32767 is no real position.
    if (location.z > -32768.0f && location.z < -32767.0f) {
        location.z = 0.0f;
    }
    if (!placed || !reader->unpackFields("ffff", &a, &b, &c, &param)) {
        return true;
    }
    // The angles are stored in the order z, y, x, hence the reversal; 128 units become 90 degrees.
    rotation = vec3(c, b, a) * ROTATION_TO_DEGREES;
    if (!reader->unpackFields("ff", &s, &t)) {
        return true;
    }
    // Only two factors are stored, so z stays unscaled.
    scale = vec3(s, t, 1.0f);
    body.readRef(&lighting);
    return true;
}
