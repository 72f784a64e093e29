/*
 * Runs a Session on loopback against a TestPeer and checks what it delivers, acknowledges, resends
 * and refuses. Incoming datagrams go from the peer's socket through receivePackets() to the
 * packetReceived signal, which the fixture records in a list. Outgoing packets are enqueued,
 * filled, set ready and sent by a clock tick, then read back and parsed by the peer. Time is a
 * plain counter that moves only when a test ticks, so the delays for Acks, gap requests and
 * resends can be checked to the millisecond. Reading from the peer empties what it has received,
 * so each check sees just what was sent since the previous one.
 */
#include "network/transport/Session.h"

#include "tests/network/QtPrinters.h"

#include "core/log/Log.h"
#include "core/stream/BufferStream.h"
#include "network/time/Clock.h"
#include "network/transport/Packet.h"
#include "network/transport/PacketSlot.h"
#include "tests/network/DebugCapture.h"
#include "tests/network/TestPeer.h"

#include <QHostAddress>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A copy of what the signal handed over by reference, payload bytes included, so tests can compare
// it after the handler has returned.
struct Delivered
{
    uint16_t type;
    bool sequenced;
    uint16_t seq;
    QByteArray payload;
};

// A session on loopback against a TestPeer; the clock only ticks by hand.
class SessionTest : public ::testing::Test
{
protected:
    SessionTest() : clock(3600 * 1000, &log)
    {
        // The clock reads the counter through this lambda on each call, so changing now is enough
        // to move time.
        clock.setTimeSource([this] { return now; });
        session = std::make_unique<Session>(&clock, QHostAddress::LocalHost, peer.port());
        // The peer can be aimed only once the session exists, because the session's port is not
        // known before that.
        peer.setTarget(session->localPort());
        // A connection to a lambda without a context object runs inside the emit, so the list is
        // complete as soon as receivePackets() returns.
        QObject::connect(session.get(), &Session::packetReceived, [this](Packet &packet) {
            delivered.append(
                {packet.type(), packet.sequenced(), packet.seqNum(),
                 QByteArray(reinterpret_cast<const char *>(packet.data()), int(packet.size()))});
        });
    }

    void tick(int ms = 10)
    {
        now += ms;
        // The direct call finishes before this returns, so a test can look at the results at once.
        // A large step is still one single tick: tick(1000) moves time by a second but runs the
        // handler once.
        QMetaObject::invokeMethod(&clock, "tick", Qt::DirectConnection);
    }

    void arrive(const QByteArray &datagram)
    {
        peer.send(datagram);
        // Reads the socket by hand, so no test depends on a running event loop.
        session->receivePackets();
    }

    QByteArray app(uint16_t seq, const QByteArray &payload = "msg")
    {
        return peer.sequenced(ePacketApplication, seq, payload);
    }

    // Both ends have to change together; with different keys the session rejects the peer's
    // datagrams by their checksum.
    void setKeyAndCompression(uint32_t key, bool compressed)
    {
        session->setCRCKey(key);
        session->setCompressed(compressed);
        peer.setKey(key);
        peer.setCompressed(compressed);
    }

    // Queues a sequenced application packet with the given payload, Ready.
    uint16_t queue(const QByteArray &payload)
    {
        // This reserves the next sequence number, but nothing is sent before setReady(), so the
        // payload has to be in place by then.
        PacketSlot *slot = session->enqueueSeq(ePacketApplication, unsigned(payload.size()));
        EXPECT_NE(slot, nullptr);
        // The 0 returned here is also a valid sequence number; the failed expectation above is
        // what marks the error.
        if (!slot)
            return 0;
        if (payload.size())
            std::memcpy(slot->packet().data(), payload.constData(), payload.size());
        slot->setReady();
        return slot->packet().seqNum();
    }

    QVector<uint16_t> deliveredSeqs() const
    {
        QVector<uint16_t> seqs;
        for (const Delivered &d : delivered)
            seqs.append(d.seq);
        return seqs;
    }

    // Picks the 16-bit numbers out of packets of one type, Acks by default; gap requests have the
    // same shape and are read by passing their type. Checksums are checked for the whole batch,
    // not just for the matching packets.
    static QVector<uint16_t> acksIn(const QVector<TestPeer::Received> &all, uint16_t type = 21)
    {
        QVector<uint16_t> values;
        for (const TestPeer::Received &r : all) {
            EXPECT_TRUE(r.checksumOk);
            // High byte first: 01 2c gives 300. The uchar casts keep bytes of 0x80 and above from
            // turning negative.
            if (r.type == type && r.payload.size() == 2)
                values.append(uint16_t((uchar(r.payload[0]) << 8) | uchar(r.payload[1])));
        }
        return values;
    }

    // Lists sequence numbers in the order the peer read them; unsequenced packets such as Acks are
    // left out.
    static QVector<uint16_t> seqsIn(const QVector<TestPeer::Received> &all)
    {
        QVector<uint16_t> values;
        for (const TestPeer::Received &r : all) {
            EXPECT_TRUE(r.checksumOk);
            if (r.hasSeq)
                values.append(r.seq);
        }
        return values;
    }

    int64_t now = 0;
    // Members are built in this order and destroyed in reverse: the clock is given the log, and
    // the session the clock, so each must outlive the one after it.
    Log log;
    Clock clock;
    TestPeer peer;
    std::unique_ptr<Session> session;
    QVector<Delivered> delivered;
};

} // namespace

TEST_F(SessionTest, LonePacketIsAcknowledgedWhenNothingFollowsIt)
{
    arrive(app(0, "first"));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].type, ePacketApplication);
    EXPECT_TRUE(delivered[0].sequenced);
    EXPECT_EQ(delivered[0].payload, "first");
    // Waits a little for a partner, then goes alone, well before the peer would resend it.
    tick();
    EXPECT_TRUE(peer.receive().isEmpty());
    // Starts at 10 for the tick already made, and grows with each further one, so at the end it is
    // the full time since the packet arrived.
    int waited = 10;
    QVector<uint16_t> acks;
    for (; waited <= 100 && acks.isEmpty(); waited += 10) {
        tick();
        acks = acksIn(peer.receive());
    }
    EXPECT_EQ(acks, QVector<uint16_t>{0});
    EXPECT_LE(waited, 50);

    // The peer resending one shows it is waiting: it gets its Ack at once.
    arrive(app(1, "second"));
    tick();
    EXPECT_TRUE(peer.receive().isEmpty());
    // No tick follows this copy, so the Ack must come from receiving it. The payload is not
    // delivered a second time.
    arrive(app(1, "second"));
    EXPECT_EQ(acksIn(peer.receive()), QVector<uint16_t>{1});
    EXPECT_EQ(delivered.size(), 2);

    // A partner within the delay: one Ack covers both.
    arrive(app(2));
    tick();
    EXPECT_TRUE(peer.receive().isEmpty());
    arrive(app(3));
    tick();
    const QVector<TestPeer::Received> sent = peer.receive();
    // One datagram naming 3, since an Ack covers every packet up to its number.
    ASSERT_EQ(sent.size(), 1);
    // Key 0, no compression: 00 15 00 02 and the checksum over those four bytes.
    const QByteArray head = TestPeer::be16(21) + TestPeer::be16(3);
    EXPECT_EQ(sent[0].raw, head + TestPeer::be16(TestPeer::checksum(head, 0)));
    tick();
    EXPECT_TRUE(peer.receive().isEmpty());
}

TEST_F(SessionTest, AcknowledgesAtOnceWhenSixtyFourArePending)
{
    // Sends 65 packets, 0 to 64, before the session reads any. No tick follows, so the count alone
    // has to trigger the Ack.
    for (uint16_t seq = 0; seq <= 64; ++seq)
        peer.send(app(seq));
    session->receivePackets();
    EXPECT_EQ(delivered.size(), 65);
    EXPECT_EQ(acksIn(peer.receive()), QVector<uint16_t>{64});
}

TEST_F(SessionTest, DuplicatesAndPacketsBehindTheHeadAreDroppedAndReportedOnceASecond)
{
    // Catches debug output from here on, for as long as it is in scope.
    DebugCapture capture;
    arrive(app(0));
    arrive(app(1));
    arrive(app(1));
    tick();
    ASSERT_EQ(acksIn(peer.receive()), QVector<uint16_t>{1});
    // A late copy of an acknowledged packet is a duplicate too, not a full queue; the peer
    // sends it because our Ack was lost, so it is acknowledged again at once.
    arrive(app(0));
    EXPECT_EQ(acksIn(peer.receive()), QVector<uint16_t>{1});
    // The same kinds again within the second: dropped as well, but not reported.
    arrive(app(1));
    // The head is at 2, and 300 is too far ahead to be held. Each kind of drop has its own limit
    // of one report a second, so this one is reported although a duplicate was reported just
    // before.
    arrive(app(300));
    EXPECT_EQ(DebugCapture::messages(),
              (QStringList{"Ignoring duplicate of packet 1.",
                           "Receive queue is full, dropping packet 300."}));
    tick(1000);
    // In 16 bits 65535 lies three behind the head at 2, so it counts as an old packet and not as
    // one far ahead. The second that passed allows a new report.
    arrive(app(65535));
    EXPECT_EQ(DebugCapture::messages().last(), "Ignoring duplicate of packet 65535.");
    EXPECT_EQ(deliveredSeqs(), (QVector<uint16_t>{0, 1}));
    // Transport diagnostics stay out of the player's log.
    EXPECT_TRUE(QStringList(log.lines().toList()).filter("packet").isEmpty());
}

TEST_F(SessionTest, GapIsReportedEveryHundredMillisecondsUntilFilled)
{
    DebugCapture capture;
    arrive(app(0));
    // Packets 2 and 3 are held back until 1 arrives, since sequenced packets are delivered without
    // holes.
    arrive(app(2));
    arrive(app(3));
    EXPECT_EQ(deliveredSeqs(), QVector<uint16_t>{0});
    tick();
    // Packet 0 is delivered but waits for a partner to be acknowledged; the
    // request names the first missing number.
    EXPECT_EQ(acksIn(peer.receive(), ePacketOutOfOrder), QVector<uint16_t>{1});
    EXPECT_EQ(
        DebugCapture::messages().filter("stall"),
        QStringList{"Detected receive stall at #1 (2 packets following), asking for retransmit."});
    // Nine ticks make 90 ms since the request, one tick short of the interval.
    for (int i = 0; i < 9; ++i)
        tick();
    EXPECT_TRUE(acksIn(peer.receive(), ePacketOutOfOrder).isEmpty());
    // The first of these ticks reaches 100 ms and the second goes past it; exactly one request may
    // result.
    tick();
    tick();
    EXPECT_EQ(acksIn(peer.receive(), ePacketOutOfOrder), QVector<uint16_t>{1});

    arrive(app(1));
    EXPECT_EQ(deliveredSeqs(), (QVector<uint16_t>{0, 1, 2, 3}));
    // Long enough for both the delayed Ack and another request, so the missing request shows that
    // the gap is closed.
    tick(200);
    const QVector<TestPeer::Received> sent = peer.receive();
    EXPECT_EQ(acksIn(sent), QVector<uint16_t>{3});
    EXPECT_TRUE(acksIn(sent, ePacketOutOfOrder).isEmpty());
}

TEST_F(SessionTest, UnsequencedPacketsAreDeliveredFirst)
{
    // Sent first but delivered last: the session reads everything waiting on the socket before it
    // delivers sequenced packets.
    peer.send(app(0));
    peer.send(peer.datagram(ePacketSessionResponse, "response"));
    peer.send(TestPeer::be16(0x3412) + "xy" + TestPeer::be16(0)); // bad checksum, skipped
    // The text is a separate literal because b is a hex digit and would be read as part of the
    // \x12 escape. The two bytes before it arrive as type 0x3412.
    QByteArray unwrapped = QByteArray("\x34\x12", 2) + "body";
    peer.send(unwrapped + TestPeer::be16(TestPeer::checksum(unwrapped, 0)));
    DebugCapture capture;
    session->receivePackets();
    ASSERT_EQ(delivered.size(), 3);
    EXPECT_EQ(delivered[0].type, ePacketSessionResponse);
    EXPECT_FALSE(delivered[0].sequenced);
    EXPECT_EQ(delivered[0].payload, "response");
    EXPECT_EQ(delivered[1].type, 0x3412);
    EXPECT_EQ(delivered[1].payload, "body");
    EXPECT_EQ(delivered[2].type, ePacketApplication);
    // The single message belongs to the datagram with the bad checksum; the valid ones after it
    // still get through.
    EXPECT_EQ(DebugCapture::messages().size(), 1);
}

TEST_F(SessionTest, ADisconnectIsDeliveredAfterTheSequencedPacketsOfItsBatch)
{
    const QByteArray disconnect = QByteArray("\x12\x34\x56\x78", 4) + TestPeer::be16(6);
    const struct
    {
        const char *name;
        QVector<QByteArray> datagrams;
    } cases[] = {
        {"disconnect first on the wire",
         {peer.datagram(ePacketSessionDisconnect, disconnect), app(0, "reply")}},
        {"both in one Combined packet",
         {peer.datagram(ePacketCombined,
                        TestPeer::subPacket(ePacketSessionDisconnect, disconnect) +
                            TestPeer::subPacket(ePacketApplication, TestPeer::be16(0) + "reply"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session, because both use sequence number 0 and the previous
        // session has already moved past it. The new one has its own port, so the peer is aimed
        // again.
        session = std::make_unique<Session>(&clock, QHostAddress::LocalHost, peer.port());
        peer.setTarget(session->localPort());
        QVector<uint16_t> types;
        QObject::connect(session.get(), &Session::packetReceived,
                         [&types](Packet &packet) { types.append(packet.type()); });
        // All datagrams are waiting before the session reads, which makes them one batch.
        for (const QByteArray &datagram : c.datagrams)
            peer.send(datagram);
        session->receivePackets();
        EXPECT_EQ(types, (QVector<uint16_t>{ePacketApplication, ePacketSessionDisconnect}));
    }
}

TEST_F(SessionTest, CombinedPacketsAreHandledPartByPart)
{
    // Gives the Ack inside the Combined packet something to release.
    const uint16_t sent = queue("outgoing");
    tick();
    ASSERT_EQ(seqsIn(peer.receive()), QVector<uint16_t>{sent});

    // Numbers 1 and 2 are nested between 0 and 3, so the delivery order shows that the inner
    // Combined packet is opened too.
    QByteArray inner = TestPeer::subPacket(ePacketApplication, TestPeer::be16(1) + "inner") +
                       TestPeer::subPacket(ePacketApplication, TestPeer::be16(2) + "inner2");
    // The Ack takes 5 bytes (length, type, number) and the next part 9, so the too short part has
    // its length byte at 14 and is reported at offset 15.
    QByteArray payload = TestPeer::subPacket(ePacketAck, TestPeer::be16(sent)) +
                         TestPeer::subPacket(ePacketApplication, TestPeer::be16(0) + "zero") +
                         QByteArray(1, char(1)) + "x" + // too short to parse
                         TestPeer::subPacket(ePacketCombined, inner) +
                         TestPeer::subPacket(ePacketApplication, TestPeer::be16(3) + "three") +
                         QByteArray(1, char(9)) + "ab"; // runs past the end
    DebugCapture capture;
    arrive(peer.datagram(ePacketCombined, payload));
    EXPECT_EQ(deliveredSeqs(), (QVector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(delivered[1].payload, "inner");
    // Offsets count from the Combined payload's start, just after the length byte; the
    // second bad sub-packet within the same second is not reported again.
    EXPECT_EQ(DebugCapture::messages(),
              QStringList{"warning: could not read sub-message at offset 15"});
    tick(1000);
    // The length byte promises nine bytes but two follow. More than a second has passed since the
    // last report, so this one is logged.
    arrive(peer.datagram(ePacketCombined, QByteArray(1, char(9)) + "ab"));
    EXPECT_EQ(DebugCapture::messages().last(), "warning: could not read sub-message at offset 1");

    // The Ack inside released our packet: it is not sent again.
    tick(1000);
    // Over two seconds have gone by since the packet was sent, far beyond the resend interval.
    EXPECT_TRUE(seqsIn(peer.receive()).isEmpty());
}

TEST_F(SessionTest, UnsequencedPacketsBeyondTheQueueAreDropped)
{
    QByteArray payload;
    // All 64 parts are queued before any is delivered, and the queue holds 63, so the part with
    // value 63 is dropped and 62 is the last one delivered.
    for (int i = 0; i < 64; ++i)
        payload += TestPeer::subPacket(ePacketSessionResponse, QByteArray(1, char(i)));
    DebugCapture capture;
    arrive(peer.datagram(ePacketCombined, payload));
    ASSERT_EQ(delivered.size(), 63);
    EXPECT_EQ(delivered.last().payload, QByteArray(1, char(62)));
    EXPECT_EQ(DebugCapture::messages(), QStringList{"Receive queue is full, dropping packet."});
}

TEST_F(SessionTest, SendsInSequenceOrderAndUnsequencedFirst)
{
    // Takes number 0 but is left unready on purpose.
    PacketSlot *held = session->enqueueSeq(ePacketApplication, 3);
    ASSERT_NE(held, nullptr);
    queue("later");
    PacketSlot *control = session->enqueueNonSeq(ePacketSessionRequest, 12);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->packet().sequenced());
    control->setReady();
    tick();
    QVector<TestPeer::Received> sent = peer.receive();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].type, ePacketSessionRequest);
    // Two type bytes and twelve of payload: a session request carries no checksum.
    EXPECT_EQ(sent[0].raw.size(), 14);

    // Packet 1 waits behind packet 0 until that one is Ready.
    std::memcpy(held->packet().data(), "abc", 3);
    held->setReady();
    // One tick sends both, as packet 0 was all that held packet 1 back.
    tick();
    sent = peer.receive();
    EXPECT_EQ(seqsIn(sent), (QVector<uint16_t>{0, 1}));
    EXPECT_EQ(sent[0].payload, "abc");
    EXPECT_EQ(sent[1].payload, "later");
    EXPECT_EQ(session->nextSendSeq(), 2);
}

TEST_F(SessionTest, CancelledSlotLeavesNoGap)
{
    PacketSlot *failed = session->enqueueSeq(ePacketApplication, 10);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(session->cancel(failed));
    // The cancelled number is handed out again. Had 0 stayed reserved, the peer would wait for a
    // packet that never comes.
    EXPECT_EQ(queue("next"), 0);
    tick();
    EXPECT_EQ(seqsIn(peer.receive()), QVector<uint16_t>{0});
    // Number 0 now belongs to a packet that has gone out, so it cannot be taken back.
    EXPECT_FALSE(session->cancel(failed));
}

TEST_F(SessionTest, EnqueueRefusesWhatCannotBeSent)
{
    // Refused for its size before a slot is used up: all 255 allocations below still succeed.
    EXPECT_EQ(session->enqueueSeq(ePacketApplication, Session::MAX_PAYLOAD_SIZE + 1), nullptr);
    EXPECT_EQ(session->enqueueNonSeq(ePacketApplication, Session::MAX_PAYLOAD_SIZE + 1), nullptr);
    for (int i = 0; i < 255; ++i)
        ASSERT_NE(session->enqueueSeq(ePacketApplication, 1), nullptr) << i;
    EXPECT_EQ(session->enqueueSeq(ePacketApplication, 1), nullptr);
    // Unsequenced packets have a queue of their own, which still has room when the sequenced one
    // is full.
    for (int i = 0; i < 63; ++i)
        ASSERT_NE(session->enqueueNonSeq(ePacketAck, 2), nullptr) << i;
    EXPECT_EQ(session->enqueueNonSeq(ePacketAck, 2), nullptr);
}

TEST_F(SessionTest, KeyAndCompressionApplyBothWays)
{
    setKeyAndCompression(0xdeadbeef, true);
    const QByteArray longPayload(300, 'L');
    arrive(app(0, longPayload));
    // The last argument forces the flag for stored data, so the session has to accept both stored
    // and deflated datagrams while compression is on.
    arrive(peer.datagram(ePacketApplication, TestPeer::be16(1) + "short", 0xa5));
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[0].payload, longPayload);
    EXPECT_EQ(delivered[1].payload, "short");

    queue(longPayload);
    queue("tiny");
    tick();
    const QVector<TestPeer::Received> sent = peer.receive();
    // One Ack for both received packets, then the two queued ones. The Ack is unsequenced and so
    // goes first.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].type, ePacketAck);
    EXPECT_EQ(sent[0].flag, 0xa5);
    // The 300 equal bytes go out deflated under flag 0x5a, while the Ack and the short packet are
    // stored under 0xa5.
    EXPECT_EQ(sent[1].flag, 0x5a);
    EXPECT_LT(sent[1].raw.size(), 100);
    EXPECT_EQ(sent[1].payload, longPayload);
    EXPECT_EQ(sent[2].flag, 0xa5);
    EXPECT_EQ(sent[2].payload, "tiny");
    for (const TestPeer::Received &r : sent)
        EXPECT_TRUE(r.checksumOk);

    // A datagram under the old key is rejected.
    peer.setKey(0);
    DebugCapture capture;
    arrive(app(2));
    EXPECT_EQ(delivered.size(), 2);
    EXPECT_EQ(DebugCapture::messages().size(), 1);
}

TEST_F(SessionTest, SequenceNumbersWrapInBothDirections)
{
    // Receiving: the session's own path for a datagram, without the socket.
    for (unsigned int seq = 0; seq < 65530; ++seq) {
        const QByteArray datagram = app(uint16_t(seq));
        session->receiveDatagram(reinterpret_cast<const unsigned char *>(datagram.constData()),
                                 unsigned(datagram.size()));
        // A tick after each 32 packets lets the Acks go out along the way.
        if (seq % 32 == 31)
            tick();
    }
    tick();
    peer.receive();
    // Drops the long run-up so that the comparison holds just the twelve packets around the wrap.
    delivered.clear();
    // The counter is wider than 16 bits so that it can pass the wrap: 65536 is cast to 0 and
    // 65541, the last, to 5.
    for (unsigned int seq = 65530; seq < 65536 + 6; ++seq)
        arrive(app(uint16_t(seq)));
    tick();
    EXPECT_EQ(deliveredSeqs(),
              (QVector<uint16_t>{65530, 65531, 65532, 65533, 65534, 65535, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(acksIn(peer.receive()), QVector<uint16_t>{5});

    // Sending: every packet acknowledged as it goes out.
    for (unsigned int i = 0; i < 65530; ++i) {
        queue("s");
        tick();
        // Sending starts at number 0, so the loop counter is also the number of the packet just
        // sent. Acknowledging it at once keeps the send queue from filling up.
        const QByteArray ack = peer.control(ePacketAck, uint16_t(i));
        session->receiveDatagram(reinterpret_cast<const unsigned char *>(ack.constData()),
                                 unsigned(ack.size()));
        // Empties the peer's socket from time to time so unread datagrams do not pile up.
        if (i % 64 == 0)
            peer.receive();
    }
    peer.receive();
    for (int i = 0; i < 12; ++i)
        queue("w");
    tick();
    const QVector<uint16_t> expected = {65530, 65531, 65532, 65533, 65534, 65535, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(seqsIn(peer.receive()), expected);
    // One Ack for 5 has to release the numbers before the wrap as well, 65530 to 65535.
    arrive(peer.control(ePacketAck, 5));
    // Everything up to 5 was released: nothing is sent again.
    tick(1000);
    EXPECT_TRUE(seqsIn(peer.receive()).isEmpty());
}

TEST_F(SessionTest, OutOfOrderRequestResendsFromTheNamedPacket)
{
    for (int i = 0; i < 5; ++i)
        queue(QByteArray("p") + char('0' + i));
    tick();
    ASSERT_EQ(seqsIn(peer.receive()), (QVector<uint16_t>{0, 1, 2, 3, 4}));
    // Releases packets 0 and 1, leaving 2 to 4 to be resent.
    arrive(peer.control(ePacketAck, 1));
    // Just sent: a request at once may have crossed them on the way.
    arrive(peer.control(ePacketOutOfOrder, 2));
    EXPECT_TRUE(peer.receive().isEmpty());
    tick(100);
    arrive(peer.control(ePacketOutOfOrder, 2));
    const QVector<TestPeer::Received> again = peer.receive();
    // The named packet and everything sent after it go out again, not just the missing one.
    EXPECT_EQ(seqsIn(again), (QVector<uint16_t>{2, 3, 4}));
    EXPECT_EQ(again[0].payload, "p2");
    // A burst of requests for the same gap resends nothing more within 100 ms.
    for (int i = 0; i < 10; ++i)
        arrive(peer.control(ePacketOutOfOrder, 2));
    EXPECT_TRUE(peer.receive().isEmpty());
    tick(100);
    // Starts from 3, although 2 has not been acknowledged either.
    arrive(peer.control(ePacketOutOfOrder, 3));
    EXPECT_EQ(seqsIn(peer.receive()), (QVector<uint16_t>{3, 4}));
    // A request for a released packet or one never sent does nothing.
    arrive(peer.control(ePacketOutOfOrder, 0));
    arrive(peer.control(ePacketOutOfOrder, 9));
    EXPECT_TRUE(peer.receive().isEmpty());
    // Handled by the session, not passed up.
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(SessionTest, UnacknowledgedPacketsAreResentEveryFiveHundredMilliseconds)
{
    // Packet 0 goes out at 10 ms and packet 1 at 110 ms, so their resends fall due at 510 and 610:
    // each packet has its own timer.
    queue("a");
    tick();
    queue("b");
    tick(100);
    ASSERT_EQ(seqsIn(peer.receive()), (QVector<uint16_t>{0, 1}));
    tick(399);
    EXPECT_TRUE(peer.receive().isEmpty());
    tick(1); // 500 ms after packet 0
    EXPECT_EQ(seqsIn(peer.receive()), QVector<uint16_t>{0});
    tick(100); // 500 ms after packet 1
    EXPECT_EQ(seqsIn(peer.receive()), QVector<uint16_t>{1});
    tick(300);
    EXPECT_TRUE(peer.receive().isEmpty());
    arrive(peer.control(ePacketAck, 0));
    // The time is now 1110 ms, 500 after the last resend of packet 1. Packet 0 would have been due
    // at 1010 but is acknowledged.
    tick(200);
    EXPECT_EQ(seqsIn(peer.receive()), QVector<uint16_t>{1});
    arrive(peer.control(ePacketAck, 1));
    tick(5000);
    EXPECT_TRUE(peer.receive().isEmpty());
}

TEST_F(SessionTest, FragmentsArriveInOrderAsSequencedPackets)
{
    // The second part arrives first and has to wait for number 0. The session does not join the
    // parts: the first is delivered with its four leading bytes, which give the total length of
    // 10.
    arrive(peer.sequenced(ePacketFragment, 1, "part2"));
    arrive(peer.sequenced(ePacketFragment, 0, QByteArray("\0\0\0\x0a", 4) + "part1"));
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[0].type, ePacketFragment);
    EXPECT_EQ(delivered[0].payload, QByteArray("\0\0\0\x0a", 4) + "part1");
    EXPECT_EQ(delivered[1].payload, "part2");
}
