/*
 * Reads five header words, the second being the length of the colour list behind them; when the
 * header read fails, colors stays empty.
 */
#include "core/wld/fragments/MeshLightingDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

MeshLightingDefFragment::MeshLightingDefFragment() {}

MeshLightingDefFragment::~MeshLightingDefFragment() {}

bool MeshLightingDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    if (reader->unpackFields("IIIII", &flags, &count, &param1, &param2, &param3)) {
        body.readList("I", count, colors);
    }
    return true;
}
