/*
 * Sets the current sample on construction; with neither an existing slot nor a valid context,
 * nothing happens.
 */
#include "render/AutoCounterStat.h"

#include "render/RenderContext.h"

AutoCounterStat::AutoCounterStat(FrameStat *&slot, RenderContext *ctx, QString name, float value)
{
    if (!slot && ctx && ctx->isValid())
        slot = ctx->createStat(std::move(name), FrameStat::Counter);
    if (slot)
        slot->setCurrent(value);
}
