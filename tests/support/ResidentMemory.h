#ifndef TARVANE_TESTS_SUPPORT_RESIDENTMEMORY_H
#define TARVANE_TESTS_SUPPORT_RESIDENTMEMORY_H

// The process's resident set in KiB as the kernel reports it, -1 when it cannot be read.
long residentKiB();

#endif
