#include "network/time/Clock.h"
#include "network/transport/Packet.h"
#include "network/transport/PacketSlot.h"
#include "network/transport/Session.h"
#include "tests/network/TestPeer.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// One session against an in-process peer on loopback, 64 sequenced packets
// of 100 bytes per round: the peer's datagrams are built before timing, so
// what is measured is the session's own work plus the loopback sockets.
namespace {

const int BATCH = 64;
const int PAYLOAD_SIZE = 100;
const uint32_t KEY = 0x0badcafe;

QByteArray payload(int size = PAYLOAD_SIZE)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "spawn " + QByteArray::number(i % 17) + " ";
    bytes.resize(size);
    return bytes;
}

struct Fixture
{
    explicit Fixture(bool compressed) : clock(3600 * 1000, nullptr)
    {
        session = std::make_unique<Session>(&clock, QHostAddress::LocalHost, peer.port());
        peer.setTarget(session->localPort());
        session->setCRCKey(KEY);
        session->setCompressed(compressed);
        peer.setKey(KEY);
        peer.setCompressed(compressed);
        QObject::connect(session.get(), &Session::packetReceived,
                         [this](Packet &packet) { delivered += packet.size(); });
    }

    Clock clock;
    TestPeer peer;
    std::unique_ptr<Session> session;
    size_t delivered = 0;
};

// The peer sends, the session delivers and acknowledges.
void BM_SessionReceive(benchmark::State &state)
{
    Fixture fixture(state.range(0) != 0);
    const QByteArray body = payload();
    std::vector<QByteArray> datagrams(65536);
    for (unsigned int seq = 0; seq < datagrams.size(); ++seq)
        datagrams[seq] = fixture.peer.sequenced(9, uint16_t(seq), body);
    uint16_t seq = 0;
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i)
            fixture.peer.send(datagrams[seq++]);
        fixture.session->receivePackets();
        fixture.session->networkTick();
        if (fixture.peer.drain() != 1) {
            state.SkipWithError("expected one Ack per round");
            break;
        }
    }
    if (fixture.delivered != size_t(state.iterations()) * BATCH * PAYLOAD_SIZE)
        state.SkipWithError("packets were lost");
    state.SetItemsProcessed(state.iterations() * BATCH);
}

// The session sends, the peer acknowledges, the session releases.
void BM_SessionSend(benchmark::State &state)
{
    Fixture fixture(state.range(0) != 0);
    const QByteArray body = payload();
    uint16_t last = 0;
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i) {
            PacketSlot *slot = fixture.session->enqueueSeq(ePacketApplication, PAYLOAD_SIZE);
            std::memcpy(slot->packet().data(), body.constData(), PAYLOAD_SIZE);
            slot->setReady();
            last = slot->packet().seqNum();
        }
        fixture.session->networkTick();
        if (fixture.peer.drain() != BATCH) {
            state.SkipWithError("expected a whole batch per round");
            break;
        }
        fixture.peer.send(fixture.peer.control(21, last));
        fixture.session->receivePackets();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

void queueBatch(Fixture &fixture, const QByteArray &body, uint16_t *last)
{
    for (int i = 0; i < BATCH; ++i) {
        PacketSlot *slot = fixture.session->enqueueSeq(ePacketApplication, unsigned(body.size()));
        std::memcpy(slot->packet().data(), body.constData(), size_t(body.size()));
        slot->setReady();
        *last = slot->packet().seqNum();
    }
}

// One send round of BM_SessionSend; false when the peer did not get the whole batch.
bool sendRound(Fixture &fixture, const QByteArray &body)
{
    uint16_t last = 0;
    queueBatch(fixture, body, &last);
    fixture.session->networkTick();
    if (fixture.peer.drain() != BATCH)
        return false;
    fixture.peer.send(fixture.peer.control(21, last));
    fixture.session->receivePackets();
    return true;
}

// The bytes one round puts on the wire, every datagram decoded by the peer as a check.
int wireBytes(Fixture &fixture, const QByteArray &body)
{
    uint16_t last = 0;
    queueBatch(fixture, body, &last);
    fixture.session->networkTick();
    int bytes = 0;
    const QVector<TestPeer::Received> sent = fixture.peer.receive();
    for (const TestPeer::Received &datagram : sent) {
        if (!datagram.checksumOk || datagram.payload != body)
            return -1;
        bytes += datagram.raw.size();
    }
    fixture.peer.send(fixture.peer.control(21, last));
    fixture.session->receivePackets();
    return sent.size() == BATCH ? bytes : -1;
}

// Compressed against uncompressed sending, round for round in the same run, so that the
// machine's load weighs on both alike, for payloads of the argument's size (38: a
// ClientUpdate). Goal: a ratio of at least 0.9. "wire bytes" is compressed over plain.
void BM_SessionSendCompressedAgainstPlain(benchmark::State &state)
{
    Fixture plain(false);
    Fixture compressed(true);
    const QByteArray body = payload(int(state.range(0)));
    QElapsedTimer clock;
    qint64 plainNs = 0;
    qint64 compressedNs = 0;
    for (auto _ : state) {
        clock.start();
        const bool plainSent = sendRound(plain, body);
        plainNs += clock.nsecsElapsed();
        clock.start();
        const bool compressedSent = sendRound(compressed, body);
        compressedNs += clock.nsecsElapsed();
        if (!plainSent || !compressedSent) {
            state.SkipWithError("expected a whole batch per round");
            break;
        }
    }
    const double packets = double(state.iterations()) * BATCH;
    state.counters["plain packets/s"] = packets * 1e9 / double(plainNs);
    state.counters["compressed packets/s"] = packets * 1e9 / double(compressedNs);
    state.counters["compressed/plain"] = double(plainNs) / double(compressedNs);
    const int plainBytes = wireBytes(plain, body);
    const int compressedBytes = wireBytes(compressed, body);
    if (plainBytes <= 0 || compressedBytes <= 0)
        state.SkipWithError("the peer did not read back every payload");
    else
        state.counters["wire bytes"] = double(compressedBytes) / double(plainBytes);
}

} // namespace

BENCHMARK(BM_SessionSendCompressedAgainstPlain)
    ->ArgName("bytes")
    ->Arg(38)
    ->Arg(PAYLOAD_SIZE)
    ->Arg(200)
    ->Arg(400)
    ->Arg(500);
BENCHMARK(BM_SessionReceive)->ArgName("compressed")->Arg(0)->Arg(1);
BENCHMARK(BM_SessionSend)->ArgName("compressed")->Arg(0)->Arg(1);
