/*
 * Begins timing in the constructor and ends it in the destructor, through a reference to the
 * caller's pointer, which must outlive this object.
 */
#include "render/AutoTimerStat.h"

#include "render/RenderContext.h"

AutoTimerStat::AutoTimerStat(FrameStat *&slot, RenderContext *ctx, QString name,
                             FrameStat::Type type)
    : m_slot(slot)
{
    if (!m_slot && ctx && ctx->isValid())
        m_slot = ctx->createStat(std::move(name), type);
    if (m_slot)
        m_slot->beginTime();
}

AutoTimerStat::~AutoTimerStat()
{
    if (m_slot)
        m_slot->endTime();
}
