/*
 * Logs each opcode before checking whether to ignore it, so a message left unanswered still counts
 * and keeps its place in the order of arrival.
 */
#include "RecordingZoneServer.h"

QVector<quint16> RecordingZoneServer::receivedOf(const QVector<quint16> &opcodes) const
{
    QVector<quint16> result;
    for (quint16 opcode : received) {
        if (opcodes.contains(opcode))
            result.append(opcode);
    }
    return result;
}

void RecordingZoneServer::handleMessage(TestPeerSession &session, quint16 opcode,
                                        const QByteArray &body)
{
    received.append(opcode);
    if (!ignored.contains(opcode))
        ZoneChangeServer::handleMessage(session, opcode, body);
}
