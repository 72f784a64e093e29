/*
 * Redirects file descriptor 2 for the life of the object, which also catches output that bypasses
 * any C++ stream. In Hold mode the descriptor points at a temporary file; in PassOn mode it points
 * at a pipe, and a forked helper copies what arrives to both the old standard error and the file.
 * finish() puts the descriptor back and reads the file once. If the setup fails, m_file is null,
 * standard error stays as it was and the captured text is empty.
 */
#include "programs/tarvane-assets/StderrCapture.h"

#include <QByteArray>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// write() may take only part of the data or be interrupted by a signal, so it goes on from where
// it stopped.
bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t done = write(fd, data, size_t(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

// The helper process: copies the pipe to standard error and to the file until every
// writer is gone. Only system calls here, as a child of a threaded process must.
[[noreturn]] void passOn(int from, int to, int copy)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The results are ignored so that a failure of one target does not stop the copy to the
        // other.
        writeAll(to, chunk, got);
        writeAll(copy, chunk, got);
    }
    _exit(0);
}

} // namespace

StderrCapture::StderrCapture(Mode mode)
    : m_saved(-1), m_file(nullptr), m_passer(-1), m_finished(false)
{
    std::fflush(stderr);
    m_file = std::tmpfile();
    if (mode == Hold) {
        if (!m_file)
            return;
        m_saved = dup(STDERR_FILENO);
        if (m_saved < 0 || dup2(fileno(m_file), STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                close(m_saved);
            m_saved = -1;
            std::fclose(m_file);
            m_file = nullptr;
        }
        return;
    }
    int pipeEnds[2];
    if (!m_file || pipe(pipeEnds) != 0) {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    m_saved = dup(STDERR_FILENO);
    if (m_saved >= 0)
        m_passer = fork();
    // The child drops its writing end; holding it, it would never see the end of the pipe.
    if (m_passer == 0) {
        close(pipeEnds[1]);
        passOn(pipeEnds[0], m_saved, fileno(m_file));
    }
    close(pipeEnds[0]);
    if (m_passer < 0 || dup2(pipeEnds[1], STDERR_FILENO) < 0) {
        // Closed before the wait: the helper stops only when no writer is left.
        close(pipeEnds[1]);
        if (m_passer > 0)
            waitpid(m_passer, nullptr, 0);
        m_passer = -1;
        if (m_saved >= 0)
            close(m_saved);
        m_saved = -1;
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    close(pipeEnds[1]);
}

StderrCapture::~StderrCapture()
{
    finish();
}

QString StderrCapture::finish()
{
    if (m_finished)
        return m_text;
    m_finished = true;
    if (!m_file)
        return m_text;
    // Buffered text has to go out while the descriptor still leads to the capture.
    std::fflush(stderr);
    // The last writer goes: the helper sees the end, passes on the rest and stops.
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    while (m_passer > 0 && waitpid(m_passer, nullptr, 0) < 0 && errno == EINTR) {
    }
    QByteArray bytes;
    // The file's position is shared with whoever wrote through the descriptor, so it stands at the
    // end by now.
    std::rewind(m_file);
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), m_file)) > 0)
        bytes.append(chunk, int(got));
    std::fclose(m_file);
    m_raw = QString::fromLocal8Bit(bytes);
    m_text = m_raw.simplified();
    return m_text;
}

QStringList StderrCapture::lines()
{
    finish();
    QStringList lines;
    for (const QString &line : m_raw.split(QLatin1Char('\n'))) {
        const QString text = line.simplified();
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}
