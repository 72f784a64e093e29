#ifndef TARVANE_RENDER_AUTOTIMERSTAT_H
#define TARVANE_RENDER_AUTOTIMERSTAT_H

#include "render/FrameStat.h"

#include <QString>

class RenderContext;

// Times the enclosing scope into a statistic, creating it through the context on first use.
// The caller keeps the pointer and frees it with RenderContext::deleteStat.
class AutoTimerStat
{
public:
    AutoTimerStat(FrameStat *&slot, RenderContext *ctx, QString name, FrameStat::Type type);
    ~AutoTimerStat();
    AutoTimerStat(const AutoTimerStat &) = delete;
    AutoTimerStat &operator=(const AutoTimerStat &) = delete;

private:
    FrameStat *&m_slot;
};

#endif
