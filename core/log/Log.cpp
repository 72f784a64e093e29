/*
 * Keeps log lines in memory, passes them to Qt's debug output and announces them by signal;
 * formatted text ends up on the same path.
 */
#include "core/log/Log.h"

#include <QDebug>
#include <cstdio>

namespace {

const int LINE_BUFFER_SIZE = 512;

} // namespace

Log::Log() = default;

Log::~Log() = default;

void Log::writeLine(QString line)
{
    m_lines.append(line);
    // The "%s" keeps percent signs in the line from being read as formats.
    qDebug("%s", line.toLatin1().constData());
    emit logEntryAdded(line);
}

void Log::writeLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    writeLineV(format, args);
    va_end(args);
}

void Log::writeLineV(const char *format, va_list args)
{
    // Longer text is cut to 511 bytes and the terminating zero.
    char buffer[LINE_BUFFER_SIZE];
    if (std::vsnprintf(buffer, sizeof(buffer), format, args) < 0)
        buffer[0] = '\0';
    writeLine(QString::fromLocal8Bit(buffer));
}
