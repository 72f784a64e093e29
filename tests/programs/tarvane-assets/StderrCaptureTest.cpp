/*
 * Checks what StderrCapture keeps and what it lets through, by running each case in a forked child
 * and reading the child's real standard error from a pipe. The child can thus abort, or redirect
 * its descriptor, without disturbing the test process.
 */
#include "programs/tarvane-assets/StderrCapture.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Child
{
    QByteArray err;
    int status = 0;
};

// Runs body in a child process whose standard error is a pipe read here to its end.
Child inChild(void (*body)())
{
    Child child;
    int ends[2];
    if (pipe(ends) != 0)
        return child;
    // Text still buffered at the fork would be written by both processes.
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        body();
        // Leaves without the exit handlers and buffers inherited from the test program.
        _exit(0);
    }
    // While the parent holds a write end, read cannot report the end of the pipe.
    close(ends[1]);
    char chunk[256];
    ssize_t got;
    // Reading comes before waitpid, since a child blocked on a full pipe would not exit.
    while ((got = read(ends[0], chunk, sizeof(chunk))) > 0)
        child.err.append(chunk, int(got));
    close(ends[0]);
    waitpid(pid, &child.status, 0);
    return child;
}

TEST(StderrCaptureTest, PassedOnMessagesReachStandardErrorEvenWhenTheProcessAborts)
{
    const Child child = inChild([] {
        StderrCapture capture(StderrCapture::PassOn);
        std::fputs("first message\n", stderr);
        std::fputs("the report before the abort", stderr);
        std::fflush(stderr);
        // No destructor runs on abort, so the text must have been passed on already.
        std::abort();
    });
    EXPECT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(child.err, "first message\nthe report before the abort");
}

TEST(StderrCaptureTest, PassedOnMessagesAreKeptLineByLine)
{
    const Child child = inChild([] {
        QStringList lines;
        {
            StderrCapture capture(StderrCapture::PassOn);
            std::fputs("  one  \n\ntwo\nthree", stderr);
            // Lines come back trimmed and without the empty one.
            lines = capture.lines();
        }
        std::fprintf(stderr, "|%s|", lines.join(QLatin1Char(',')).toLatin1().constData());
    });
    EXPECT_EQ(child.err, "  one  \n\ntwo\nthree|one,two,three|");
}

TEST(StderrCaptureTest, HeldMessagesShowOnlyInTheText)
{
    const Child child = inChild([] {
        StderrCapture capture;
        std::fputs("held\nback", stderr);
        const QString text = capture.finish();
        std::fprintf(stderr, "|%s|", text.toLatin1().constData());
    });
    EXPECT_EQ(child.err, "|held back|");
}

} // namespace
