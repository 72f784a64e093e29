#ifndef TARVANE_CORE_LOG_LOG_H
#define TARVANE_CORE_LOG_LOG_H

#include <QObject>
#include <QString>
#include <QVector>
#include <cstdarg>

// The human-readable event lines of one run, also passed to the debug output.
class Log : public QObject
{
    Q_OBJECT

public:
    Log();
    ~Log() override;

    void writeLine(QString line);
    // printf-style; the formatted text is cut to 511 characters.
    void writeLine(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    // The same with an argument list already started. A separate name keeps calls with a
    // string argument from binding to it where va_list is a plain pointer.
    void writeLineV(const char *format, va_list args) Q_ATTRIBUTE_FORMAT_PRINTF(2, 0);

    QVector<QString> lines() const { return m_lines; }

signals:
    // Emitted after the line is stored.
    void logEntryAdded(QString line);

private:
    QVector<QString> m_lines;
};

#endif
