// Writes seed inputs for fuzz_testserver: a session request, then application packets of the
// opcodes each server answers, a Combined packet, fragments, acknowledgements and a
// disconnect. Checksums are left to the fuzz target, which knows the session's key.
#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/TestPayload.h"
#include "tools/testserver/TestSessionCodec.h"

#include "fuzz/support/DatagramFrames.h"
#include "fuzz/support/SeedDirectory.h"

namespace {

// One input being built: the options byte, then framed datagrams in sending order. The sequence
// counter is shared by everything numbered, including packets that main() encodes itself, so each
// must take its number with seq++.
struct Seed
{
    QByteArray bytes;
    bool compression = true;
    quint16 seq = 0;

    // Bit 4 means no compression, as the fuzz target reads it, so the packets are encoded the way
    // its server is configured.
    explicit Seed(quint8 options) : compression(!(options & 16)) { bytes.append(char(options)); }

    void add(const QByteArray &datagram) { bytes.append(DatagramFrames::frame(datagram)); }

    // Built by hand instead of through encode(): a 2-byte type and three 4-byte fields, 14 bytes
    // in all.
    void sessionRequest()
    {
        QByteArray request;
        TestSessionCodec::appendBE16(request, TestSessionCodec::eSessionRequest);
        TestSessionCodec::appendBE32(request, 2);
        TestSessionCodec::appendBE32(request, 0x1234);
        TestSessionCodec::appendBE32(request, 512);
        add(request);
    }

    // Encoded with key 0, because the real key is not known until the server answers; option bit 2
    // has the fuzz target rewrite the checksum.
    void message(quint16 opcode, int bodySize)
    {
        TestPayload payload(opcode, bodySize);
        add(TestSessionCodec::encode(TestSessionCodec::eApplication, true, seq++, payload.bytes(),
                                     0, compression));
    }

    // For packets without a sequence number: passes 0 and leaves seq alone, so the numbered
    // messages around it stay consecutive.
    void packet(quint16 type, const QByteArray &payload)
    {
        add(TestSessionCodec::encode(type, false, 0, payload, 0, compression));
    }
};

QByteArray be16(quint16 value)
{
    QByteArray bytes;
    TestSessionCodec::appendBE16(bytes, value);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        // Kind 0, the login server, with checksum repair.
        Seed login(0 | 4);
        login.sessionRequest();
        login.message(eOpSessionReady, 4);
        // 10 zero bytes, then the name and the password, each with its NUL: 10 + 7 + 7 = 24 bytes.
        QByteArray credentials(10, '\0');
        credentials += "tester";
        credentials += '\0';
        credentials += "secret";
        credentials += '\0';
        TestPayload loginRequest(eOpLogin, 0);
        loginRequest.appendBytes(credentials);
        // message() takes only a body size, so this filled payload is encoded here. It takes
        // number 1, between the messages numbered 0 and 2.
        login.add(TestSessionCodec::encode(TestSessionCodec::eApplication, true, login.seq++,
                                           loginRequest.bytes(), 0, true));
        login.message(eOpServerListRequest, 4);
        login.message(eOpPlayGameRequest, 14);
        login.packet(TestSessionCodec::eAck, be16(3));

        // Kind 1, the world server, with checksum repair and compression off.
        Seed world(1 | 4 | 16);
        world.sessionRequest();
        world.message(eOpSendLoginInfo, 464);
        world.message(eOpEnterWorld, 72);
        world.packet(TestSessionCodec::eOutOfOrder, be16(5));
        world.packet(TestSessionCodec::eSessionDisconnect, QByteArray(4, '\0'));

        // Kind 3, a zone of the demo world; bit 3 also moves the clock on by 600 and ticks after
        // each datagram.
        Seed zone(3 | 4 | 8);
        zone.sessionRequest();
        zone.message(eOpZoneEntry, 68);
        zone.message(eOpReqNewZone, 0);
        zone.message(eOpReqClientSpawn, 0);
        zone.message(eOpClientReady, 0);
        zone.message(eOpClientUpdate, 36);
        zone.message(eOpChannelMessage, 144);
        zone.message(eOpRequestClientZoneChange, 24);
        zone.message(eOpLogout, 0);
        // Two sequenced sub-packets in one Combined packet.
        QVector<QByteArray> subs;
        // The eight messages above used numbers 0 to 7, so the sub-packets get 8 and 9, and the
        // fragments below 10 and 11.
        for (int i = 0; i < 2; i++) {
            TestPayload payload(eOpSaveOnZoneReq, 8);
            subs.append(TestSessionCodec::encodeSubPacket(TestSessionCodec::eApplication, true,
                                                          zone.seq++, payload.bytes()));
        }
        zone.packet(TestSessionCodec::eCombined, TestSessionCodec::encodeCombined(subs));
        // A message in two fragments: the first carries the total length.
        TestPayload big(eOpChatMessage, 600);
        // The 4-byte total and the first 400 bytes; the second fragment carries everything from
        // offset 400 on, with no length of its own.
        QByteArray first;
        TestSessionCodec::appendBE32(first, quint32(big.bytes().size()));
        first += big.bytes().left(400);
        zone.add(TestSessionCodec::encode(TestSessionCodec::eFragment, true, zone.seq++, first, 0,
                                          true));
        zone.add(TestSessionCodec::encode(TestSessionCodec::eFragment, true, zone.seq++,
                                          big.bytes().mid(400), 0, true));
        zone.packet(TestSessionCodec::eAck, be16(20));

        // The chain stops at the first failed save, so later files are not attempted.
        const bool saved = out.save("login.bin", login.bytes) &&
                           out.save("world.bin", world.bytes) && out.save("zone.bin", zone.bytes);
        return saved;
    });
}
