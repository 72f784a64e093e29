#include "tests/support/TestPackHost.h"

TestPackHost::TestPackHost() : m_packs(this) {}

// The packs go while this host can still answer for its render context.
TestPackHost::~TestPackHost()
{
    m_packs.clear();
}
