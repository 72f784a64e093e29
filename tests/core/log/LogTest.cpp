/*
 * Checks that Log stores lines in order, announces them by signal and passes them to Qt's debug
 * output, that formatted lines are cut at 511 characters, and that stored text keeps characters
 * outside Latin-1. For the length of a test, DebugCapture installs a message handler that collects
 * the output.
 */
#include "core/log/Log.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state.
QStringList debugOutput;

void captureDebug(QtMsgType, const QMessageLogContext &, const QString &message)
{
    debugOutput.append(message);
}

class DebugCapture
{
public:
    DebugCapture()
    {
        debugOutput.clear();
        m_previous = qInstallMessageHandler(captureDebug);
    }
    // The handler is process-wide, so it is put back even when an ASSERT leaves the test early.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous;
};

void writeThroughArgumentList(Log &log, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    log.writeLineV(format, args);
    va_end(args);
}

} // namespace

TEST(Log, LinesAreStoredInOrderBeforeTheSignal)
{
    DebugCapture capture;
    Log log;
    QSignalSpy spy(&log, &Log::logEntryAdded);
    QVector<int> seenCounts;
    // Runs inside writeLine, so the counts 1, 2, 3 show that each line is already stored when its
    // signal arrives.
    QObject::connect(&log, &Log::logEntryAdded, [&](const QString &line) {
        seenCounts.append(log.lines().size());
        EXPECT_EQ(log.lines().last(), line);
    });

    log.writeLine(QString("Connected to the login server."));
    log.writeLine("Failed to load zone '%s'", "zone");
    writeThroughArgumentList(log, "%d spawns, %.1f s", 12, 2.5);

    const QVector<QString> expected = {"Connected to the login server.",
                                       "Failed to load zone 'zone'", "12 spawns, 2.5 s"};
    EXPECT_EQ(log.lines(), expected);
    ASSERT_EQ(spy.count(), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(spy.at(i).at(0).toString(), expected[i]);
    EXPECT_EQ(seenCounts, QVector<int>({1, 2, 3}));
    EXPECT_EQ(debugOutput, QStringList(expected.toList()));
}

TEST(Log, FormattedLinesAreCutTo511Characters)
{
    DebugCapture capture;
    Log log;
    QByteArray longText(600, 'x');
    struct Case
    {
        int length;
        int stored;
    } cases[] = {{510, 510}, {511, 511}, {512, 511}, {600, 511}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        log.writeLine("%.*s", c.length, longText.constData());
        EXPECT_EQ(log.lines().last(), QString(c.stored, 'x'));
    }
    // Formatting gives 601 characters, so the '!' is cut off too.
    writeThroughArgumentList(log, "%s!", longText.constData());
    EXPECT_EQ(log.lines().last(), QString(511, 'x'));
}

TEST(Log, NonLatin1LinesAreStoredUnchanged)
{
    DebugCapture capture;
    Log log;
    QString line = QString::fromUtf8("Zone \xe2\x86\x92 \xd0\x9a\xd0\xb8\xd0\xb5\xd0\xb2");
    log.writeLine(line);
    EXPECT_EQ(log.lines().last(), line);
    ASSERT_EQ(debugOutput.size(), 1);
    // The debug output has one '?' for each character outside Latin-1: one for the arrow, four for
    // the Cyrillic letters.
    EXPECT_EQ(debugOutput.first(), QString("Zone ? ????"));
}
