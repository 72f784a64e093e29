#include "render/UploadState.h"

#include <QThreadPool>

#include <atomic>

#include <malloc.h>

namespace {

// Requests since the running hand-back began; 0 when none runs.
std::atomic<int> s_requests{0};

} // namespace

void returnFreedMemory()
{
    // One hand-back at a time: requests made while it runs make it run once more, so that
    // requests every frame do not pile up on the pool.
    if (s_requests.fetch_add(1) != 0)
        return;
    // Walking every heap takes milliseconds that no frame should wait for.
    QThreadPool::globalInstance()->start([] {
        int seen = s_requests.load();
        do
            malloc_trim(0);
        while (!s_requests.compare_exchange_strong(seen, 0));
    });
}
