/*
 * Reads a light in one of two layouts chosen by HAS_COLOR: a level with three channels, or a
 * single grey value.
 */
#include "core/wld/fragments/LightDefFragment.h"

#include "core/wld/WLDReader.h"

LightDefFragment::LightDefFragment() {}

LightDefFragment::~LightDefFragment() {}

bool LightDefFragment::unpack(WLDReader *reader)
{
    if (!reader->unpackFields("II", &flags, &param1)) {
        return true;
    }
    if (flags & HAS_COLOR) {
        // HAS_PARAM counts only in the coloured layout; a grey light leaves param at 0 even with
        // the bit set.
        if ((flags & HAS_PARAM) && !reader->unpackFields("I", &param)) {
            return true;
        }
        reader->unpackFields("ffff", &level, &color.x, &color.y, &color.z);
        return true;
    }
    // A grey light: one float for all three channels, at full level.
    float value = 0.0f;
    if (reader->unpackFields("f", &value)) {
        color = vec3(value, value, value);
        level = 1.0f;
    }
    return true;
}
