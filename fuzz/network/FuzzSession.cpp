// Feeds datagrams into a fresh session and reassembles the fragments it
// delivers. Input: one byte of options, then datagrams, each preceded by its
// big-endian 16-bit length.
// Options: bit 0 compression on, bit 1 repair each datagram's checksum (so
// that the fuzzer reaches past it), bit 2 run a network tick after each
// datagram, bit 3 use a nonzero CRC key.

#include "network/time/Clock.h"
#include "network/transport/Datagram.h"
#include "network/transport/FragmentState.h"
#include "network/transport/Packet.h"
#include "network/transport/PacketType.h"
#include "network/transport/Session.h"

#include "core/stream/BufferStream.h"
#include "fuzz/support/DatagramFrames.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QCoreApplication *application;
QUdpSocket *sink;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    qInstallMessageHandler(quietMessages);
    // Whatever the session sends lands here and is never read.
    sink = new QUdpSocket();
    sink->bind(QHostAddress(QHostAddress::LocalHost), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const uint32_t key = (options & 8) ? 0x5eed1234u : 0;
    Clock clock(3600 * 1000, nullptr);
    Session session(&clock, QHostAddress::LocalHost, sink->localPort());
    session.setCompressed(options & 1);
    session.setCRCKey(key);
    FragmentState fragments;
    size_t delivered = 0;
    QObject::connect(&session, &Session::packetReceived, [&](Packet &packet) {
        delivered += packet.size();
        if (packet.type() != ePacketFragment)
            return;
        fragments.addFragment(packet);
        Packet message;
        if (fragments.assemble(message) && message.size())
            delivered += message.data()[message.size() - 1];
    });
    std::vector<unsigned char> datagram;
    DatagramFrames frames(data + 1, size - 1);
    const uint8_t *bytes;
    size_t length;
    while (frames.next(bytes, length)) {
        datagram.assign(bytes, bytes + length);
        if ((options & 2) && length >= 4) {
            const uint16_t type = BufferStream::readBE16(datagram.data(), 0);
            if (type > 0x00ff || type == 0 || type > 2) {
                const unsigned int end = unsigned(length - 2);
                BufferStream::writeBE16(Datagram::calculateChecksum(datagram.data(), end, key),
                                        datagram.data(), end);
            }
        }
        session.receiveDatagram(datagram.data(), unsigned(datagram.size()));
        if (options & 4)
            session.networkTick();
    }
    return 0;
}
