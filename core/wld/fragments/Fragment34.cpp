/*
 * Reads the header, the values and a typed reference in turn, stopping at the first that fails.
 */
#include "core/wld/fragments/Fragment34.h"

#include "core/wld/fragments/FragmentBody.h"

// Sixteen fields of 4 bytes; padding would misplace them.
static_assert(sizeof(Fragment34::Values) == 64, "the values are read field by field in place");

Fragment34::Fragment34() {}

Fragment34::~Fragment34() {}

bool Fragment34::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (reader->unpackArray("I", 4, header) && reader->unpackStruct("IIIIIIffIffffIff", &values)) {
        body.readRef(&particleDef);
    }
    return true;
}
