#ifndef TARVANE_EXPORT_EXPORTZONEHOST_H
#define TARVANE_EXPORT_EXPORTZONEHOST_H

#include "game/core/LocalZoneHost.h"

// The zone of one export, apart from any viewer's: it reads only the asset directory it is
// given and no setting, and has no render context, so that everything stays in main memory.
class ExportZoneHost : public LocalZoneHost
{
public:
    RenderContext *renderContext() const override;
};

#endif
