/*
 * Reads the process's memory figures from the text of /proc/self/status, looking up one field for
 * each call.
 */
#include "tests/support/ResidentMemory.h"

#include <QByteArray>
#include <QFile>

namespace {

long statusKiB(const QByteArray &field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:", a line "VmRSS:    1234 kB" is cut to "1234 kB", and its first word gives
        // 1234.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

long residentKiB()
{
    return statusKiB("VmRSS:");
}

long peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

bool resetPeakResident()
{
    // "5" resets the peak of the resident set (Linux 4.0 and later).
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
