/*
 * Runs a program by fork and exec, with its output going to two temporary files, so that it cannot
 * block on a full pipe while the parent only polls for its end. Any early return hands back the
 * defaults, exit code -1 among them.
 */
#include "tests/support/LimitedProcess.h"

#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QString readAll(QTemporaryFile &file)
{
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output.
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

LimitedProcess LimitedProcess::run(const QString &program, const QStringList &arguments,
                                   quint64 addressSpace, int deadlineMs)
{
    LimitedProcess result;
    QTemporaryFile out, err;
    if (!out.open() || !err.open())
        return result;
    // Built before the fork, so that the child has nothing to allocate; words owns the bytes argv
    // points to.
    std::vector<QByteArray> words;
    words.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        if (addressSpace > 0) {
            const struct rlimit limit = {addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        dup2(out.handle(), STDOUT_FILENO);
        dup2(err.handle(), STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails, so a program that cannot be started shows as exit code
        // 127.
        _exit(127);
    }
    if (child < 0)
        return result;
    int status = 0;
    struct rusage usage = {};
    pid_t done = 0;
    const auto ended = [&] {
        done = wait4(child, &status, WNOHANG, &usage);
        // An error (-1) ends the polling too, and is told apart by the comparison with child
        // below.
        return done != 0;
    };
    if (!waitUntil(ended, deadlineMs)) {
        result.timedOut = true;
        kill(child, SIGKILL);
        // Reaps the killed child; the result then normally has signal 9 and exit code -1.
        done = wait4(child, &status, 0, &usage);
    }
    if (done != child)
        return result;
    result.milliseconds = timer.elapsed();
    result.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = readAll(out);
    result.err = readAll(err);
    return result;
}
