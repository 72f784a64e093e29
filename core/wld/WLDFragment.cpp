/*
 * Gives fragments their default behaviour, an unpack that succeeds without reading the body, and a
 * header reader that resolves the name through the reader's WLDData.
 */
#include "core/wld/WLDFragment.h"

#include "core/wld/WLDData.h"
#include "core/wld/WLDReader.h"

#include <limits>

WLDFragment::WLDFragment() : m_kind(0), m_handled(false), m_id(0) {}

WLDFragment::~WLDFragment() {}

bool WLDFragment::unpack(WLDReader *)
{
    return true;
}

bool WLDFragment::readHeader(WLDReader *reader, WLDFragmentHeader &header, QString *name)
{
    if (!reader->unpackFields("IIi", &header.size, &header.kind, &header.nameRef)) {
        return false;
    }
    // A nameRef of -5 selects the string at offset 5; a reader without a WLDData gives a null
    // name.
    if (name) {
        // -INT_MIN does not exist; no table is that long anyway.
        const bool named = header.nameRef < 0 &&
                           header.nameRef != std::numeric_limits<qint32>::min() && reader->wld();
        *name = named ? reader->wld()->lookupString(-header.nameRef) : QString();
    }
    return true;
}
