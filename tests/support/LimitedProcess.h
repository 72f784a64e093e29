#ifndef TARVANE_TESTS_SUPPORT_LIMITEDPROCESS_H
#define TARVANE_TESTS_SUPPORT_LIMITEDPROCESS_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// A program run to its end as a child process with a limit on its address space, and what
// came of it.
struct LimitedProcess
{
    // The exit code, or -1 when it did not exit by itself.
    int exitCode = -1;
    // The signal that ended it, 0 when none did.
    int signal = 0;
    // Killed for running past the deadline.
    bool timedOut = false;
    // The largest resident set it had, in KiB.
    long peakKiB = 0;
    qint64 milliseconds = 0;
    QString out;
    QString err;

    // Runs program with arguments, with no more than addressSpace bytes of address space
    // (none set for 0) and killed after deadlineMs.
    static LimitedProcess run(const QString &program, const QStringList &arguments,
                              quint64 addressSpace, int deadlineMs);
};

#endif
