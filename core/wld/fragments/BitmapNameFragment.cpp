/*
 * Reads a parameter and a 16-bit length, then decodes that many bytes into the file name.
 */
#include "core/wld/fragments/BitmapNameFragment.h"

#include "core/wld/WLDReader.h"

BitmapNameFragment::BitmapNameFragment() {}

BitmapNameFragment::~BitmapNameFragment() {}

bool BitmapNameFragment::unpack(WLDReader *reader)
{
    quint16 length = 0;
    if (reader->unpackFields("IH", &param, &length)) {
        reader->readEncodedString(length, &fileName);
    }
    return true;
}
