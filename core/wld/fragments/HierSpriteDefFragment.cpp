/*
 * Reads a skeleton: a head, optional fields chosen by flag bits, the nodes with their child lists,
 * and optional skins. Nothing in the body marks where a part begins, so each must be read in
 * stored order; a short body ends the reading but keeps the earlier parts.
 */
#include "core/wld/fragments/HierSpriteDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

namespace {

// The smallest stored node: "RIrrI" without children.
const unsigned int NODE_SIZE = 20;

} // namespace

HierSpriteDefFragment::HierSpriteDefFragment() {}

HierSpriteDefFragment::~HierSpriteDefFragment() {}

bool HierSpriteDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 nodeCount = 0;
    if (!reader->unpackFields("IIr", &flags, &nodeCount, &ref)) {
        return true;
    }
    // A clear bit means the field takes no bytes at all, not that it is zero in the body.
    if ((flags & HAS_PARAMS) && !reader->unpackArray("I", 3, params)) {
        return true;
    }
    if ((flags & HAS_BOUNDING_RADIUS) && !reader->unpackFields("f", &boundingRadius)) {
        return true;
    }
    nodes.reserve(int(body.available(nodeCount, NODE_SIZE)));
    for (quint32 i = 0; i < nodeCount; ++i) {
        SkeletonNode node;
        quint32 childCount = 0;
        if (!reader->unpackFields("RIrrI", &node.name, &node.flags, &node.track, &node.mesh,
                                  &childCount)) {
            return true;
        }
        const bool allChildren = body.readList("I", childCount, node.children);
        // Appended even when its child list was cut short, so the node's own fields are kept.
        nodes.append(node);
        if (!allChildren) {
            return true;
        }
    }
    if (!(flags & HAS_SKINS)) {
        return true;
    }
    quint32 skinCount = 0;
    if (!reader->unpackFields("I", &skinCount)) {
        return true;
    }
    const unsigned int present = body.available(skinCount, 4);
    skins.reserve(int(present));
    for (quint32 i = 0; i < skinCount; ++i) {
        WLDFragment *skin = nullptr;
        if (!reader->unpackField('r', &skin)) {
            return true;
        }
        skins.append(skin);
    }
    // The links follow as a second run with the same count, after all the skin references.
    body.readList("I", skinCount, skinLinks);
    return true;
}
