/*
 * Paints the viewport from a timer until the pending callback has reported nothing missing for
 * several frames in a row, then saves the frame as a PNG and reports through the finished signal.
 * start arms the timer and each poll paints first and asks the callback afterwards. Success, a
 * write error, the time limit and a failure passed in from outside all end in finish, which lets
 * through just the first result.
 */
#include "ui/scene/ViewportScreenshot.h"

#include "ui/scene/SceneViewport.h"

#include <QFileInfo>
#include <QImage>
#include <QTimer>

namespace {

const int POLL_MS = 50;

} // namespace

ViewportScreenshot::ViewportScreenshot(SceneViewport *viewport, const QString &file,
                                       std::function<QString()> pending, int timeoutMs,
                                       QObject *parent)
    : QObject(parent), m_viewport(viewport), m_file(file), m_pending(std::move(pending)),
      m_timeoutMs(timeoutMs), m_timer(new QTimer(this))
{
    m_timer->setInterval(POLL_MS);
    connect(m_timer, &QTimer::timeout, this, &ViewportScreenshot::poll);
}

QString ViewportScreenshot::writeProblem(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("'%1' is a directory, not a file").arg(file);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("cannot write '%1': it is read-only").arg(file);
    // The folder is taken from the absolute path, so a bare file name is checked against the
    // current directory.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("cannot write '%1': no folder '%2'").arg(file, folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("cannot write '%1': the folder '%2' is read-only")
            .arg(file, folder.filePath());
    return QString();
}

void ViewportScreenshot::start()
{
    m_elapsedMs = 0;
    m_stableFrames = 0;
    m_timer->start();
}

void ViewportScreenshot::fail(const QString &problem)
{
    finish(1, QStringLiteral("screenshot not written: %1").arg(problem));
}

void ViewportScreenshot::poll()
{
    // Counts timer ticks, not measured time: the default limit of 120000 ms is 2400 polls, and
    // slow frames stretch the real wait.
    m_elapsedMs += POLL_MS;
    if (!m_viewport->isValid()) {
        if (m_elapsedMs >= m_timeoutMs)
            fail(QStringLiteral("no OpenGL context for the view"));
        return;
    }
    // Painting runs the scene's update, which advances the uploads one step.
    m_viewport->renderNow();
    m_lastPending = m_pending();
    // One incomplete frame starts the count again: ready, ready, pending counts 1, 2, 0.
    m_stableFrames = m_lastPending.isEmpty() ? m_stableFrames + 1 : 0;
    if (m_stableFrames >= STABLE_FRAMES) {
        // Without the alpha channel, at the strongest compression: pictures for documents.
        const QImage frame = m_viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        if (frame.isNull())
            fail(QStringLiteral("the frame could not be read back"));
        else if (!frame.save(m_file, "PNG", 0))
            fail(QStringLiteral("cannot write '%1'").arg(m_file));
        else
            finish(0, QString());
        return;
    }
    if (m_elapsedMs >= m_timeoutMs)
        fail(QStringLiteral("gave up after %1 s waiting for %2")
                 .arg(m_timeoutMs / 1000)
                 .arg(m_lastPending.isEmpty() ? QStringLiteral("the frame") : m_lastPending));
}

void ViewportScreenshot::finish(int exitCode, const QString &message)
{
    // Whatever comes after the first result is dropped, so a late fail cannot contradict a written
    // file.
    if (m_done)
        return;
    m_done = true;
    m_timer->stop();
    // Queued, so that a failure found before the event loop runs still reaches it.
    QMetaObject::invokeMethod(
        this, [this, exitCode, message] { emit finished(exitCode, message); },
        Qt::QueuedConnection);
}
