// Writes seed inputs for fuzz_session with the test server's own session encoder: a session
// response, sequenced application packets (one out of order), a Combined packet, a message in
// fragments, an acknowledgement and a disconnect, with and without compression and key.
#include "tools/testserver/TestSessionCodec.h"

#include "fuzz/support/DatagramFrames.h"
#include "fuzz/support/SeedDirectory.h"

namespace {

const quint32 KEY = 0x5eed1234u;

// Returns the options byte followed by the framed datagrams in sending order. Bit 0 turns
// compression on and bit 3 selects KEY instead of 0; bit 2 is only copied into the first byte.
QByteArray seed(quint8 options)
{
    const bool compression = options & 1;
    const quint32 key = (options & 8) ? KEY : 0;
    QByteArray bytes(1, char(options));
    auto add = [&bytes](const QByteArray &datagram) {
        bytes.append(DatagramFrames::frame(datagram));
    };
    auto packet = [&](quint16 type, bool seq, quint16 seqNum, const QByteArray &payload) {
        add(TestSessionCodec::encode(type, seq, seqNum, payload, key, compression));
    };
    // Comes first and is given the same key and compression choice as the packets encoded after
    // it.
    add(TestSessionCodec::sessionResponse(0x1234, key, compression, 512));
    // The explicit length keeps the zero byte at index 1, where a constructor given only the
    // pointer would stop.
    const QByteArray message("\x17\x00hello, this is a payload that is long enough to deflate", 56);
    packet(TestSessionCodec::eApplication, true, 0, message);
    // Number 2 goes out before number 1, which leaves a gap until the next packet fills it.
    packet(TestSessionCodec::eApplication, true, 2, message.left(6));
    packet(TestSessionCodec::eApplication, true, 1, message.left(12));
    QVector<QByteArray> subs;
    // The sub-packet carries number 3, next after the three packets above; the Combined packet
    // around it has no number of its own.
    subs.append(TestSessionCodec::encodeSubPacket(TestSessionCodec::eApplication, true, 3,
                                                  message.left(20)));
    QByteArray ack;
    TestSessionCodec::appendBE16(ack, 0);
    subs.append(TestSessionCodec::encodeSubPacket(TestSessionCodec::eAck, false, 0, ack));
    packet(TestSessionCodec::eCombined, false, 0, TestSessionCodec::encodeCombined(subs));
    // 56 × 12 = 672 bytes: the first fragment holds the 4-byte total and 400 bytes, the second the
    // remaining 272.
    const QByteArray big = message.repeated(12);
    QByteArray first;
    TestSessionCodec::appendBE32(first, quint32(big.size()));
    first += big.left(400);
    packet(TestSessionCodec::eFragment, true, 4, first);
    packet(TestSessionCodec::eFragment, true, 5, big.mid(400));
    packet(TestSessionCodec::eOutOfOrder, false, 0, ack);
    packet(TestSessionCodec::eAck, false, 0, ack);
    packet(TestSessionCodec::eSessionDisconnect, false, 0, QByteArray(4, '\0'));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        // Options 0, 5 and 13: plain, compressed, and compressed with a key.
        for (const quint8 options : {quint8(0), quint8(1 | 4), quint8(1 | 8 | 4)}) {
            if (!out.save(QStringLiteral("session-%1.bin").arg(options), seed(options)))
                return false;
        }
        return true;
    });
}
