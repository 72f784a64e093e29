/*
 * Reads a sprite's flags and bitmap count, then the optional words those flags announce, then the
 * bitmap references.
 */
#include "core/wld/fragments/SpriteDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

SpriteDefFragment::SpriteDefFragment() {}

SpriteDefFragment::~SpriteDefFragment() {}

bool SpriteDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    if (!reader->unpackFields("II", &flags, &count)) {
        return true;
    }
    // An optional word takes up space only when its flag is set, so reading it regardless would
    // shift everything behind it.
    if ((flags & HAS_PARAM) && !reader->unpackFields("I", &param)) {
        return true;
    }
    if ((flags & HAS_DURATION) && !reader->unpackFields("I", &duration)) {
        return true;
    }
    bitmaps.reserve(int(body.available(count, 4)));
    for (quint32 i = 0; i < count; ++i) {
        BitmapNameFragment *bitmap = nullptr;
        if (!body.readRef(&bitmap)) {
            break;
        }
        // Dropping null entries means positions in bitmaps can differ from the stored ones.
        if (bitmap) {
            bitmaps.append(bitmap);
        }
    }
    return true;
}
