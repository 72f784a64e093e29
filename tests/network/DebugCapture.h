/*
 * Swaps in a Qt message handler that appends each message to one static list shared by the whole
 * program, and restores the earlier handler on destruction; a new capture starts by emptying the
 * list.
 */
#ifndef TARVANE_TESTS_NETWORK_DEBUGCAPTURE_H
#define TARVANE_TESTS_NETWORK_DEBUGCAPTURE_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt debug output while it lives.
class DebugCapture
{
public:
    DebugCapture() : m_previous(qInstallMessageHandler(&DebugCapture::handle))
    {
        messages().clear();
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }

    static QStringList &messages()
    {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        messages().append(message);
    }

    QtMessageHandler m_previous;
};

#endif
