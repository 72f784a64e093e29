#ifndef TARVANE_RENDER_AUTOCOUNTERSTAT_H
#define TARVANE_RENDER_AUTOCOUNTERSTAT_H

#include "render/FrameStat.h"

#include <QString>

class RenderContext;

// Stores a count in a counter statistic, creating it through the context on first use.
class AutoCounterStat
{
public:
    AutoCounterStat(FrameStat *&slot, RenderContext *ctx, QString name, float value);
};

#endif
