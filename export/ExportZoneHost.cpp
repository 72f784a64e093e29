/*
 * Answers each request for a render context with null.
 */
#include "export/ExportZoneHost.h"

RenderContext *ExportZoneHost::renderContext() const
{
    return nullptr;
}
