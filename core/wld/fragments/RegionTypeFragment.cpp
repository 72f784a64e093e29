/*
 * Reads flags, a counted region list and a length-prefixed run of bytes, in that order, since each
 * part starts where the previous one ends.
 */
#include "core/wld/fragments/RegionTypeFragment.h"

#include "core/wld/fragments/FragmentBody.h"

RegionTypeFragment::RegionTypeFragment() {}

RegionTypeFragment::~RegionTypeFragment() {}

bool RegionTypeFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    quint32 length = 0;
    if (!reader->unpackFields("II", &flags, &count) || !body.readList("I", count, regions) ||
        !reader->unpackFields("I", &length)) {
        return true;
    }
    // Sizes the buffer by the bytes present, not by the stored length alone.
    const unsigned int present = body.available(length, 1);
    QByteArray bytes(int(present), '\0');
    if (reader->unpackArray("B", present, bytes.data())) {
        nameData = bytes;
    }
    return true;
}
