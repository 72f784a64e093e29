/*
 * Drives a TestPeerSession by hand: the tests feed it encoded datagrams through receive(), move
 * its clock with the time passed to send(), receive() and tick(), then drain the results with
 * takeOutgoing(), takeDelivered() and takeNotes(). They open no socket and wait for no real time,
 * so a timeout is reached just by passing a larger number. The take calls empty what they return,
 * so the point at which a test drains decides what its later expectations see. The helpers encode
 * and decode with the same key and compression setting as the session, without which neither side
 * would accept the other's datagrams.
 */
#include "tools/testserver/TestPeerSession.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 KEY = 0x01020304;

QByteArray app(quint16 seq, const QByteArray &payload)
{
    return TestSessionCodec::encode(TestSessionCodec::eApplication, true, seq, payload, KEY, true);
}

QByteArray unsequenced(quint16 type, quint16 value)
{
    // Acknowledgements and out-of-order requests share this shape: no sequence number of their
    // own, just the number they refer to as two big-endian payload bytes.
    QByteArray payload;
    TestSessionCodec::appendBE16(payload, value);
    return TestSessionCodec::encode(type, false, 0, payload, KEY, true);
}

TestDatagram decode(const QByteArray &datagram)
{
    TestDatagram out;
    QString error;
    // A failed decode is recorded but does not stop the test; the caller then goes on with
    // whatever is in out, so the first reported failure is the one to look at.
    EXPECT_TRUE(TestSessionCodec::decode(datagram, KEY, true, out, error)) << error.toStdString();
    return out;
}

// The sequence numbers acknowledged by the datagrams.
QVector<int> acks(const QVector<QByteArray> &datagrams, quint16 type = TestSessionCodec::eAck)
{
    QVector<int> out;
    for (const QByteArray &datagram : datagrams) {
        const TestDatagram packet = decode(datagram);
        // Other types are skipped, and a combined datagram is not opened, so an acknowledgement
        // inside one would not be counted. The callers leave combining off.
        if (packet.type == type)
            out.append(TestSessionCodec::readBE16(packet.payload, 0));
    }
    return out;
}

class TestPeerSessionTest : public testing::Test
{
protected:
    // Session ID 77 is the one the disconnect test has to match, and 512 is the datagram size that
    // the fragment test checks against.
    TestPeerSession session{QHostAddress::LocalHost, 4000, 77, KEY, true, 512};
};

TEST_F(TestPeerSessionTest, DeliversInOrderAndDropsDuplicates)
{
    ASSERT_TRUE(session.receive(app(0, "a0"), 0));
    ASSERT_TRUE(session.receive(app(2, "c0"), 0));
    // The request names the packet that is missing, 1, and not the packet 2 that revealed the gap.
    // Draining here also removes the acknowledgement of packet 0 from the later count.
    EXPECT_EQ(acks(session.takeOutgoing(), TestSessionCodec::eOutOfOrder), QVector<int>({1}));
    ASSERT_TRUE(session.receive(app(2, "c0"), 1));
    ASSERT_TRUE(session.receive(app(0, "a0"), 1));
    ASSERT_TRUE(session.receive(app(1, "b0"), 2));

    EXPECT_EQ(session.takeDelivered(), QVector<QByteArray>({"a0", "b0", "c0"}));
    // One copy is of packet 2, which was still held behind the gap, the other of packet 0, which
    // had already been accepted.
    EXPECT_EQ(session.duplicates(), 2);
    // A copy is acknowledged again, in case our acknowledgement was lost.
    EXPECT_EQ(acks(session.takeOutgoing()), QVector<int>({0, 0, 2}));
}

TEST_F(TestPeerSessionTest, DeliversAcrossTheSequenceWrap)
{
    TestPeerSession late(QHostAddress::LocalHost, 4000, 77, KEY, true, 512);
    // Uses up the numbers 0 to 65533, which leaves 65534 as the next one expected. Number 0 then
    // lies two places ahead, after 65535, and must be held as a future packet instead of being
    // dropped as an old copy.
    for (quint16 seq = 0; seq < 65534; ++seq)
        late.receive(app(seq, "x"), 0);
    late.takeDelivered();
    late.takeOutgoing();
    late.receive(app(0, "after"), 0);
    late.receive(app(65535, "last"), 0);
    late.receive(app(65534, "before"), 0);
    EXPECT_EQ(late.takeDelivered(), QVector<QByteArray>({"before", "last", "after"}));
}

TEST_F(TestPeerSessionTest, SplitsLongMessagesIntoFragmentsThatFitTheDatagram)
{
    QByteArray message(1300, '\0');
    // Neighbouring bytes differ, so a byte lost or repeated where two fragments meet breaks the
    // comparison below.
    for (int i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>(i * 7);
    session.send(message, 0);
    const QVector<QByteArray> datagrams = session.takeOutgoing();
    // The message travels behind a four-byte length, 1304 bytes in all. Two datagrams of 512 bytes
    // could carry at most 1024, so three are needed.
    ASSERT_EQ(datagrams.size(), 3);

    QByteArray joined;
    for (int i = 0; i < datagrams.size(); ++i) {
        EXPECT_LE(datagrams[i].size(), 512);
        const TestDatagram packet = decode(datagrams[i]);
        EXPECT_EQ(packet.type, TestSessionCodec::eFragment);
        EXPECT_EQ(packet.seqNum, i);
        joined.append(packet.payload);
    }
    // Only the joined stream starts with the length; the later fragments carry plain message
    // bytes, which is why the message is found whole from offset 4.
    EXPECT_EQ(TestSessionCodec::readBE32(joined, 0), 1300u);
    EXPECT_EQ(joined.mid(4), message);
}

TEST_F(TestPeerSessionTest, ReassemblesFragmentsAndRefusesOversizedOnes)
{
    QByteArray first;
    // The first fragment announces the length of the whole message, 6, and brings only three of
    // its bytes. Nothing may be delivered until the second fragment supplies the rest.
    TestSessionCodec::appendBE32(first, 6);
    first.append("abc");
    const auto fragment = [](quint16 seq, const QByteArray &payload) {
        return TestSessionCodec::encode(TestSessionCodec::eFragment, true, seq, payload, KEY, true);
    };
    session.receive(fragment(0, first), 0);
    EXPECT_TRUE(session.takeDelivered().isEmpty());
    session.receive(fragment(1, "def"), 0);
    EXPECT_EQ(session.takeDelivered(), QVector<QByteArray>({"abcdef"}));

    QByteArray huge;
    // One byte over the limit is announced while a single byte follows, so the refusal has to rest
    // on the announced length and not on the data received.
    TestSessionCodec::appendBE32(huge, TestPeerSession::MAX_MESSAGE + 1);
    huge.append("x");
    session.receive(fragment(2, huge), 0);
    QByteArray small;
    // Here the data is longer than announced: three bytes for a length of 2. Neither message may
    // be delivered, and the two together leave one note that says "refused".
    TestSessionCodec::appendBE32(small, 2);
    small.append("xyz");
    session.receive(fragment(3, small), 0);
    EXPECT_TRUE(session.takeDelivered().isEmpty());
    EXPECT_EQ(session.takeNotes().filter(QStringLiteral("refused")).size(), 1);
}

TEST_F(TestPeerSessionTest, SendsAgainWhatStaysUnacknowledged)
{
    session.send("p0", 0);
    session.send("p1", 0);
    session.send("p2", 0);
    const QVector<QByteArray> first = session.takeOutgoing();
    ASSERT_EQ(first.size(), 3);

    // One millisecond short of the interval, so nothing is due yet.
    session.tick(TestPeerSession::RETRANSMIT_MS - 1);
    EXPECT_TRUE(session.takeOutgoing().isEmpty());

    session.receive(unsequenced(TestSessionCodec::eAck, 0), 10);
    session.tick(TestPeerSession::RETRANSMIT_MS);
    // Packet 0 was acknowledged in between and stays out. The resent datagrams equal the first
    // ones byte for byte, sequence numbers included.
    EXPECT_EQ(session.takeOutgoing(), QVector<QByteArray>({first[1], first[2]}));

    // The request for 2 draws packet 2 but does not count as an acknowledgement of packet 1, which
    // is sent again below.
    session.receive(unsequenced(TestSessionCodec::eOutOfOrder, 2), 600);
    EXPECT_EQ(session.takeOutgoing(), QVector<QByteArray>({first[2]}));
    // The request counts as a send: no second copy on the next tick.
    session.tick(1000);
    // These times tie the test to RETRANSMIT_MS: packet 1, last sent at that time, must be due
    // again at 1000, so it can be at most 500, while packet 2, last sent at 600, must not be due,
    // so it has to exceed 400.
    EXPECT_EQ(session.takeOutgoing(), QVector<QByteArray>({first[1]}));

    // Acknowledging 2 clears packet 1 as well.
    session.receive(unsequenced(TestSessionCodec::eAck, 2), 700);
    EXPECT_EQ(session.unacknowledged(), 0);
    session.tick(5000);
    EXPECT_TRUE(session.takeOutgoing().isEmpty());
}

TEST_F(TestPeerSessionTest, KeepsNoMoreInFlightThanTheSendWindow)
{
    const int total = TestPeerSession::SEND_WINDOW + 40;
    for (int i = 0; i < total; ++i)
        session.send(QByteArray::number(i), 0);
    const QVector<QByteArray> first = session.takeOutgoing();
    ASSERT_EQ(first.size(), TestPeerSession::SEND_WINDOW);
    EXPECT_EQ(session.waiting(), 40);
    EXPECT_EQ(decode(first.last()).seqNum, TestPeerSession::SEND_WINDOW - 1);

    // Each acknowledged packet lets one waiting packet go, in sequence.
    session.receive(unsequenced(TestSessionCodec::eAck, 9), 10);
    const QVector<QByteArray> next = session.takeOutgoing();
    ASSERT_EQ(next.size(), 10);
    QVector<int> released;
    for (const QByteArray &datagram : next) {
        const TestDatagram packet = decode(datagram);
        if (packet.type == TestSessionCodec::eApplication)
            released.append(packet.seqNum);
    }
    QVector<int> expected;
    for (int i = 0; i < 10; ++i)
        expected.append(TestPeerSession::SEND_WINDOW + i);
    EXPECT_EQ(released, expected);
    EXPECT_EQ(session.unacknowledged(), TestPeerSession::SEND_WINDOW);
    EXPECT_EQ(session.waiting(), 30);

    // Released packets are retransmitted on their own schedule, not the first send's.
    session.tick(TestPeerSession::RETRANSMIT_MS);
    // At this time the ten released packets are ten milliseconds younger than the rest, so only
    // the unacknowledged part of the first batch is due.
    EXPECT_EQ(session.takeOutgoing().size(), TestPeerSession::SEND_WINDOW - 10);

    session.disconnectWhenAcknowledged();
    // Acknowledges all that is in flight, but the last 30 packets leave only now. The session must
    // stay open until those are acknowledged too, which the next receive() does with the last
    // number, total - 1.
    session.receive(unsequenced(TestSessionCodec::eAck, TestPeerSession::SEND_WINDOW + 9), 20);
    EXPECT_FALSE(session.closed());
    EXPECT_EQ(session.waiting(), 0);
    session.receive(unsequenced(TestSessionCodec::eAck, quint16(total - 1)), 30);
    EXPECT_TRUE(session.closed());
}

TEST_F(TestPeerSessionTest, HandlesEveryPacketOfACombinedOne)
{
    session.send("p0", 0);
    session.takeOutgoing();
    QByteArray ack;
    TestSessionCodec::appendBE16(ack, 0);
    // A combined packet inside a combined packet: its application packet 1 follows packet 0 of the
    // outer one, so delivery in order shows that the nesting is unpacked in place.
    const QByteArray inner = TestSessionCodec::encodeCombined(
        {TestSessionCodec::encodeSubPacket(TestSessionCodec::eApplication, true, 1, "m1")});
    const QByteArray outer = TestSessionCodec::encodeCombined(
        {TestSessionCodec::encodeSubPacket(TestSessionCodec::eAck, false, 0, ack),
         TestSessionCodec::encodeSubPacket(TestSessionCodec::eApplication, true, 0, "m0"),
         TestSessionCodec::encodeSubPacket(TestSessionCodec::eCombined, false, 0, inner)});
    ASSERT_TRUE(session.receive(
        TestSessionCodec::encode(TestSessionCodec::eCombined, false, 0, outer, KEY, true), 0));
    EXPECT_EQ(session.takeDelivered(), QVector<QByteArray>({"m0", "m1"}));
    EXPECT_EQ(session.unacknowledged(), 0);
    // Both application packets came in one datagram, and one cumulative acknowledgement of the
    // last of them answers it.
    EXPECT_EQ(acks(session.takeOutgoing()), QVector<int>({1}));
}

TEST_F(TestPeerSessionTest, CombinesPacketsThatLeaveTogether)
{
    session.setCombining(true);
    session.send("p0", 0);
    session.send("p1", 0);
    // 300 bytes do not fit the single length byte that stands before a sub-packet. The packet also
    // parts p1 from p3, so packets are combined only with their direct neighbours and the sending
    // order is kept.
    session.send(QByteArray(300, 'q'), 0);
    session.send("p3", 0);
    const QVector<QByteArray> datagrams = session.takeOutgoing();
    ASSERT_EQ(datagrams.size(), 3);

    const TestDatagram combined = decode(datagrams[0]);
    ASSERT_EQ(combined.type, TestSessionCodec::eCombined);
    QVector<QByteArray> subs;
    ASSERT_TRUE(TestSessionCodec::splitCombined(combined.payload, subs));
    ASSERT_EQ(subs.size(), 2);
    for (int i = 0; i < subs.size(); ++i) {
        TestDatagram sub;
        ASSERT_TRUE(TestSessionCodec::decodeSubPacket(subs[i], sub));
        EXPECT_EQ(sub.seqNum, i);
        EXPECT_EQ(sub.payload, QByteArray("p") + QByteArray::number(i));
    }
    // Too long for a sub-packet: alone, then the next packet alone.
    EXPECT_EQ(decode(datagrams[1]).seqNum, 2);
    EXPECT_EQ(decode(datagrams[1]).payload.size(), 300);
    EXPECT_EQ(decode(datagrams[2]).payload, QByteArray("p3"));
}

} // namespace

namespace {

QByteArray disconnectFor(quint32 sessionID)
{
    // The session to be ended is named in the payload, ahead of a second field.
    QByteArray payload;
    TestSessionCodec::appendBE32(payload, sessionID);
    TestSessionCodec::appendBE16(payload, 6);
    return TestSessionCodec::encode(TestSessionCodec::eSessionDisconnect, false, 0, payload, KEY,
                                    true);
}

} // namespace

TEST_F(TestPeerSessionTest, EndsOnlyOnADisconnectForItsOwnSession)
{
    // receive() still returns true for the foreign ID: the datagram is valid, it just does not
    // concern this session.
    ASSERT_TRUE(session.receive(disconnectFor(78), 0));
    EXPECT_FALSE(session.closed());
    ASSERT_TRUE(session.receive(disconnectFor(77), 0));
    EXPECT_TRUE(session.closed());
}

TEST_F(TestPeerSessionTest, HoldsABoundedAmountAheadOfAGap)
{
    const QByteArray big(4000, 'x');
    // Packet 0 is left out, so all 249 packets of 4000 bytes, 996000 bytes in sum, arrive ahead of
    // the gap and compete for the space held for such packets.
    quint16 seq = 1;
    for (; seq < 250; ++seq)
        session.receive(app(seq, big), 0);
    EXPECT_FALSE(session.takeNotes().filter(QStringLiteral("too much held")).isEmpty());
    session.receive(app(0, "first"), 0);
    const QVector<QByteArray> delivered = session.takeDelivered();
    ASSERT_FALSE(delivered.isEmpty());
    EXPECT_EQ(delivered.first(), "first");
    // Delivered up to the first packet that did not fit; it waits for its resend.
    EXPECT_LE(delivered.size() - 1, TestPeerSession::MAX_HELD_BYTES / big.size());
    EXPECT_LT(delivered.size(), int(seq));
    // Packets 0 to size - 1 have been delivered, so the size is also the next number expected.
    // Exactly one delivery shows that nothing behind the refused packet had been kept.
    session.receive(app(quint16(delivered.size()), big), 1);
    EXPECT_EQ(session.takeDelivered().size(), 1);
}

TEST_F(TestPeerSessionTest, AnswersOutOfOrderRequestsAtMostOncePerPacketAndInterval)
{
    // tick() is not called in this test, so any copy seen below was drawn by a request and not by
    // the retransmit timer.
    for (int i = 0; i < 3; ++i)
        session.send(QByteArray("p") + char('0' + i), 0);
    ASSERT_EQ(session.takeOutgoing().size(), 3);
    // Just sent: they may still be on the way.
    session.receive(unsequenced(TestSessionCodec::eOutOfOrder, 0), 0);
    EXPECT_TRUE(session.takeOutgoing().isEmpty());
    session.receive(unsequenced(TestSessionCodec::eOutOfOrder, 0),
                    TestPeerSession::OUT_OF_ORDER_MS);
    EXPECT_EQ(session.takeOutgoing().size(), 3);
    // A flood of requests draws nothing more until the interval has passed.
    for (int i = 0; i < 100; ++i)
        session.receive(unsequenced(TestSessionCodec::eOutOfOrder, 0),
                        TestPeerSession::OUT_OF_ORDER_MS + 50);
    EXPECT_TRUE(session.takeOutgoing().isEmpty());
    // A full interval after the last answer, requests work again. This one starts at packet 1, so
    // packets 1 and 2 are sent and packet 0 is not.
    session.receive(unsequenced(TestSessionCodec::eOutOfOrder, 1),
                    2 * TestPeerSession::OUT_OF_ORDER_MS);
    EXPECT_EQ(session.takeOutgoing().size(), 2);
}

TEST_F(TestPeerSessionTest, WithoutResendingNothingGoesTwice)
{
    // The switch covers both ways to a second copy, the timer and the out-of-order request; the
    // test tries each long after the interval has passed.
    session.setResending(false);
    session.send("once", 0);
    ASSERT_EQ(session.takeOutgoing().size(), 1);
    session.tick(10 * TestPeerSession::RETRANSMIT_MS);
    session.receive(unsequenced(TestSessionCodec::eOutOfOrder, 0),
                    10 * TestPeerSession::RETRANSMIT_MS);
    EXPECT_TRUE(session.takeOutgoing().isEmpty());
}
