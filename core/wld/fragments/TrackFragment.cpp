/*
 * Reads the track definition reference and flags, then param only when HAS_PARAM says that the
 * word is stored.
 */
#include "core/wld/fragments/TrackFragment.h"

#include "core/wld/fragments/FragmentBody.h"

TrackFragment::TrackFragment() {}

TrackFragment::~TrackFragment() {}

bool TrackFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&def) && reader->unpackFields("I", &flags) && (flags & HAS_PARAM)) {
        reader->unpackFields("I", &param);
    }
    return true;
}
