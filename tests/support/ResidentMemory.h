#ifndef TARVANE_TESTS_SUPPORT_RESIDENTMEMORY_H
#define TARVANE_TESTS_SUPPORT_RESIDENTMEMORY_H

// The process's resident set in KiB as the kernel reports it, -1 when it cannot be read.
long residentKiB();
// The highest resident set in KiB since the start or the last resetPeakResident(), -1 when it
// cannot be read.
long peakResidentKiB();
// Starts the peak anew from the present resident set; false where the kernel does not let it.
bool resetPeakResident();

#endif
