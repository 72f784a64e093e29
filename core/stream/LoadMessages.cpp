/*
 * Keeps one process-wide list of open collectors under one mutex. Construction adds an object and
 * destruction removes it. In between, write() appends each non-blank line to it, and prints the
 * line unless some open object holds.
 */
#include "core/stream/LoadMessages.h"

#include <QMutex>
#include <QVector>

#include <cstdio>

namespace {

QMutex &openMutex()
{
    static QMutex mutex;
    return mutex;
}

QVector<LoadMessages *> &openMessages()
{
    static QVector<LoadMessages *> open;
    return open;
}

} // namespace

LoadMessages::LoadMessages(Mode mode) : m_mode(mode)
{
    QMutexLocker lock(&openMutex());
    openMessages().append(this);
}

LoadMessages::~LoadMessages()
{
    QMutexLocker lock(&openMutex());
    openMessages().removeOne(this);
}

void LoadMessages::write(const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return;
    bool held = false;
    {
        QMutexLocker lock(&openMutex());
        for (LoadMessages *messages : openMessages()) {
            messages->m_lines.append(text);
            held = held || messages->m_mode == Hold;
        }
    }
    if (!held)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QStringList LoadMessages::lines() const
{
    // Another thread may be appending through write(), so the copy is taken under the lock.
    QMutexLocker lock(&openMutex());
    return m_lines;
}

QString LoadMessages::text() const
{
    return lines().join(QLatin1Char(' '));
}
