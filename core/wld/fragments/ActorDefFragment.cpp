/*
 * Reads a head with two counts, then the actions, each a counted list of levels, then the model
 * references. A body that ends early is accepted: unpack returns true at each exit and keeps what
 * it has read.
 */
#include "core/wld/fragments/ActorDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

ActorDefFragment::ActorDefFragment() {}

ActorDefFragment::~ActorDefFragment() {}

bool ActorDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 actionCount = 0;
    quint32 modelCount = 0;
    if (!reader->unpackFields("IrIIr", &flags, &ref1, &actionCount, &modelCount, &ref2)) {
        return true;
    }
    // An action takes at least its level count.
    actions.reserve(int(body.available(actionCount, 4)));
    for (quint32 i = 0; i < actionCount; ++i) {
        quint32 levelCount = 0;
        if (!reader->unpackFields("I", &levelCount)) {
            return true;
        }
        Action action;
        // The action is appended before the result is tested, so one that is cut short keeps its
        // whole levels.
        const bool allLevels = body.readList("If", levelCount, action);
        actions.append(action);
        if (!allLevels) {
            return true;
        }
    }
    models.reserve(int(body.available(modelCount, 4)));
    for (quint32 i = 0; i < modelCount; ++i) {
        WLDFragment *model = nullptr;
        if (!reader->unpackField('r', &model)) {
            return true;
        }
        models.append(model);
    }
    return true;
}
