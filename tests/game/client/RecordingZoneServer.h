#ifndef TARVANE_TESTS_GAME_CLIENT_RECORDINGZONESERVER_H
#define TARVANE_TESTS_GAME_CLIENT_RECORDINGZONESERVER_H

#include "tests/network/launcher/ZoneChangeServer.h"

#include <QByteArray>
#include <QSet>
#include <QVector>

// A zone server that grants zone changes, keeps the opcode of every message it receives, and
// can be told to leave some of them unanswered.
class RecordingZoneServer : public ZoneChangeServer
{
    Q_OBJECT

public:
    using ZoneChangeServer::ZoneChangeServer;

    QVector<quint16> received;
    QSet<quint16> ignored;

    int count(quint16 opcode) const { return received.count(opcode); }
    // The received opcodes that are among those given, in order.
    QVector<quint16> receivedOf(const QVector<quint16> &opcodes) const;

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override;
};

#endif
