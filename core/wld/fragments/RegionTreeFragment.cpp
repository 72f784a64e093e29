/*
 * Reads a count and then that many tree nodes in one list read, keeping their links as numbers.
 */
#include "core/wld/fragments/RegionTreeFragment.h"

#include "core/wld/fragments/FragmentBody.h"

// Four floats and three 32-bit words must match "ffffIII" without padding.
static_assert(sizeof(RegionTreeFragment::Node) == 28, "a node is read field by field in place");

RegionTreeFragment::RegionTreeFragment() {}

RegionTreeFragment::~RegionTreeFragment() {}

bool RegionTreeFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    if (reader->unpackFields("I", &count)) {
        body.readList("ffffIII", count, nodes);
    }
    return true;
}
