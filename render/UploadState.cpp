#include "render/UploadState.h"

#include <QThreadPool>

#include <malloc.h>

void returnFreedMemory()
{
    // Walking every heap takes milliseconds that no frame should wait for.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}
