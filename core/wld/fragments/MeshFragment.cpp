/*
 * Reads the definition reference, then the flags word behind it, and returns true even when the
 * data ends early.
 */
#include "core/wld/fragments/MeshFragment.h"

#include "core/wld/fragments/FragmentBody.h"

MeshFragment::MeshFragment() {}

MeshFragment::~MeshFragment() {}

bool MeshFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&def)) {
        reader->unpackFields("I", &flags);
    }
    return true;
}
