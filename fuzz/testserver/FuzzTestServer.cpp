// Sends datagrams over loopback to a fresh test server and has it handle them, as its socket's
// signal would. Input: one byte of options, then datagrams, each preceded by its big-endian
// 16-bit length.
// Options: bits 0-1 the server (login, world, zone, zone of the demo world), bit 2 repair each
// datagram's checksum with the key of the server's session response (so that the fuzzer
// reaches past it), bit 3 advance the clock past the retransmission time and tick after each
// datagram, bit 4 sessions without compression.

#include "fuzz/support/DatagramFrames.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/TestSessionCodec.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdint>
#include <memory>

namespace {

QCoreApplication *application;
QUdpSocket *client;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

std::unique_ptr<TestServer> makeServer(int kind, const TestServerConfig &config)
{
    switch (kind) {
    case 0:
        return std::make_unique<LoginServer>(config);
    case 1:
        return std::make_unique<WorldServer>(config);
    default:
        return std::make_unique<ZoneServer>(config);
    }
}

// The CRC key of the last session response the server sent, 0 before any.
quint32 readReplies(quint32 key)
{
    while (client->hasPendingDatagrams()) {
        const QByteArray reply = client->receiveDatagram().data();
        TestDatagram packet;
        QString error;
        if (TestSessionCodec::decode(reply, 0, false, packet, error) &&
            packet.type == TestSessionCodec::eSessionResponse && packet.payload.size() >= 8)
            key = TestSessionCodec::readBE32(packet.payload, 4);
    }
    return key;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    qInstallMessageHandler(quietMessages);
    client = new QUdpSocket();
    client->bind(QHostAddress(QHostAddress::LocalHost), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    TestServerConfig config = TestServerConfig::defaults(2);
    config.compression = !(options & 16);
    config.demoWorld = (options & 3) == 3;
    // Only the fuzzer's clock moves anything.
    config.npcStepInterval = 0;
    config.fightInterval = 0;
    std::unique_ptr<TestServer> server = makeServer(options & 3, config);
    if (!server->listen(0))
        return 0;
    qint64 clock = 0;
    server->setTickInterval(0);
    server->setTimeSource([&clock] { return clock; });
    const QHostAddress serverAddress(QHostAddress::LocalHost);
    quint32 key = readReplies(0);

    DatagramFrames frames(data + 1, size - 1);
    const uint8_t *bytes;
    size_t length;
    while (frames.next(bytes, length)) {
        QByteArray datagram(reinterpret_cast<const char *>(bytes), int(length));
        if ((options & 4) && length >= 4 && datagram.at(0) == '\0' &&
            TestSessionCodec::hasChecksum(quint8(datagram[1]))) {
            const int end = int(length) - 2;
            const quint16 sum = TestSessionCodec::checksum(datagram.constData(), end, key);
            datagram[end] = char(sum >> 8);
            datagram[end + 1] = char(sum & 0xff);
        }
        // Loopback queues a datagram on the receiving socket before the send returns.
        if (length == 0 || client->writeDatagram(datagram, serverAddress, server->port()) < 0)
            continue;
        server->receiveDatagrams();
        if (options & 8) {
            clock += 600;
            server->tick();
        }
        key = readReplies(key);
    }
    readReplies(key);
    return 0;
}
