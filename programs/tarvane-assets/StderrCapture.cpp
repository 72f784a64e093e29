/*
 * Points file descriptor 2 at a temporary file and puts the old target back in finish(), which the
 * destructor calls too, so an early return also restores it. If the redirection cannot be set up,
 * output flows as before and finish() returns an empty text.
 */
#include "programs/tarvane-assets/StderrCapture.h"

#include <QByteArray>

#include <unistd.h>

StderrCapture::StderrCapture() : m_saved(-1), m_file(nullptr), m_finished(false)
{
    // Text buffered earlier belongs to the old target, so it is flushed before the switch.
    std::fflush(stderr);
    m_file = std::tmpfile();
    if (!m_file) {
        return;
    }
    m_saved = dup(STDERR_FILENO);
    if (m_saved < 0 || dup2(fileno(m_file), STDERR_FILENO) < 0) {
        if (m_saved >= 0) {
            close(m_saved);
            m_saved = -1;
        }
        std::fclose(m_file);
        m_file = nullptr;
    }
}

StderrCapture::~StderrCapture()
{
    finish();
}

QString StderrCapture::finish()
{
    if (m_finished) {
        return m_text;
    }
    m_finished = true;
    if (!m_file) {
        return m_text;
    }
    // Buffered text must reach the temporary file before descriptor 2 moves back, or the capture
    // would miss it.
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    QByteArray bytes;
    std::rewind(m_file);
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), m_file)) > 0) {
        bytes.append(chunk, int(got));
    }
    std::fclose(m_file);
    m_text = QString::fromLocal8Bit(bytes).simplified();
    return m_text;
}
