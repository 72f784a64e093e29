/*
 * Routes a command's text to two devices that it does not own: results to one, problem lines and
 * progress to the other. fail() is report() plus the exit code, so a command can end on it in one
 * return, while after report() it can go on. Both progress calls obey one switch, and showShare()
 * also remembers the last percentage it drew.
 */
#include "programs/tarvane-assets/CommandOutput.h"

#include "core/cli/CommandLine.h"

#include <QIODevice>

#include <unistd.h>

const char *const CommandOutput::PROGRAM = "tarvane-assets";

// The terminal test looks at the process's standard error, whatever device err is.
CommandOutput::CommandOutput(QIODevice *out, QIODevice *err)
    : m_out(out), m_err(err), m_progress(isatty(STDERR_FILENO) == 1)
{}

QString CommandOutput::quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString CommandOutput::withDetail(const QString &problem, const QString &detail)
{
    return detail.isEmpty() ? problem : problem + QLatin1String(": ") + detail;
}

void CommandOutput::write(const QString &text)
{
    m_out->write(text.toUtf8());
}

bool CommandOutput::writeData(const QByteArray &data)
{
    return m_out->write(data) == data.size();
}

int CommandOutput::fail(const QString &problem)
{
    report(problem);
    return RESULT_FAILURE;
}

void CommandOutput::report(const QString &problem)
{
    m_err->write(
        (QLatin1String(PROGRAM) + QLatin1String(": ") + problem + QLatin1Char('\n')).toUtf8());
}

int CommandOutput::finish(const CommandLine &line)
{
    write(line.output());
    m_err->write(line.error().toUtf8());
    return line.exitCode();
}

bool CommandOutput::showShare(int done, int total)
{
    if (!m_progress || total <= 0)
        return true;
    // Widened first, as done * 100 overflows an int once done passes 21474836. With a total of 3
    // the steps give 33, 66 and 100; a call that arrives at the percentage already shown writes
    // nothing.
    const int percent = int(qint64(done) * 100 / total);
    if (percent != m_shown) {
        m_shown = percent;
        const QString end = done >= total ? QStringLiteral("\n") : QString();
        m_err->write((QStringLiteral("\r%1%").arg(percent, 3) + end).toUtf8());
    }
    return true;
}

void CommandOutput::showStatus(const QString &line)
{
    // The escape sequence erases the rest of the row, so a shorter line leaves no tail of a longer
    // one.
    if (m_progress)
        m_err->write((QLatin1String("\r\033[K") + line).toUtf8());
}
