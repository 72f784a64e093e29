#include "tests/support/TestPackHost.h"

TestPackHost::TestPackHost() : m_packs(this) {}

// The zone and the packs go while this host can still answer for its render context.
TestPackHost::~TestPackHost()
{
    m_zone.reset();
    m_packs.clear();
}
