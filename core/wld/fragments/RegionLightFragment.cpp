/*
 * Reads the light reference, then the flags and the count that sizes the region list; the first
 * failed read stops the rest.
 */
#include "core/wld/fragments/RegionLightFragment.h"

#include "core/wld/fragments/FragmentBody.h"

RegionLightFragment::RegionLightFragment() {}

RegionLightFragment::~RegionLightFragment() {}

bool RegionLightFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    if (body.readRef(&light) && reader->unpackFields("II", &flags, &count)) {
        body.readList("I", count, regions);
    }
    return true;
}
