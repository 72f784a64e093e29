/*
 * Runs a loopback UDP endpoint that keeps one TestPeerSession per client address and port and
 * disturbs the traffic on purpose with loss, duplication and delay. A received datagram either
 * opens a session or goes through the session of its sender, and the payloads that come out in
 * order reach the subclass's handleMessage(). Replies take the way back through sendPayload(), the
 * session's queue, flush() and write(). The tick moves time forward: it releases delayed
 * datagrams, lets sessions resend and then removes closed ones. Seeded generators supply the
 * chances and the session keys.
 */
#include "tools/testserver/TestServer.h"

#include "tools/testserver/TestPeerSession.h"
#include "tools/testserver/TestSessionCodec.h"

#include "core/message/MessageInfo.h"

#include <QNetworkDatagram>

namespace {

// Largest datagram a client may announce; the client's own send buffer.
constexpr quint32 MAX_DATAGRAM = 4096;
constexpr quint32 MIN_DATAGRAM = 64;
// Taken when a request is too short to carry a length, that is 10 to 13 bytes.
constexpr quint32 DEFAULT_DATAGRAM = 512;

// Key of m_sessions. The port is part of it, so two clients on one host have separate sessions.
QString sessionKeyOf(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

} // namespace

TestServer::TestServer(const QString &name, const TestServerConfig &config, QObject *parent)
    : QObject(parent), m_name(name), m_config(config), m_socket(this), m_tickTimer(this)
{
    // Started before the time source can be used, as elapsed() is undefined on a timer that has
    // not been started.
    m_elapsed.start();
    m_timeSource = [this]() { return m_elapsed.elapsed(); };
    setSeed(config.seed);
    setLoss(config.loss);
    connect(&m_socket, &QUdpSocket::readyRead, this, &TestServer::receiveDatagrams);
    connect(&m_tickTimer, &QTimer::timeout, this, &TestServer::tick);
    setTickInterval(DEFAULT_TICK_INTERVAL);
}

// Defined here, where TestPeerSession is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TestServer::~TestServer() = default;

bool TestServer::listen(quint16 port)
{
    if (!m_socket.bind(QHostAddress::LocalHost, port)) {
        log(QStringLiteral("could not listen on 127.0.0.1:%1: %2")
                .arg(port)
                .arg(m_socket.errorString()));
        return false;
    }
    // The parameter hides the method, hence this->; with port 0 the log shows the port the system
    // chose.
    log(QStringLiteral("listening on 127.0.0.1:%1").arg(this->port()));
    return true;
}

quint16 TestServer::port() const
{
    return m_socket.localPort();
}

void TestServer::setLoss(double loss)
{
    m_loss = qBound(0.0, loss, 1.0);
}

void TestServer::setSeed(quint32 seed)
{
    // The servers of one run share the seed; the name keeps their streams apart. Spelt out
    // rather than qHash, which differs between Qt versions: a seed gives the same run on each.
    quint32 salt = 0;
    // Unsigned arithmetic wraps, so a long name is no problem. For the name "ab" the salt is 31 *
    // 97 + 98 = 3105.
    for (const QChar c : m_name)
        salt = 31 * salt + c.unicode();
    m_lossRandom.seed(seed ^ salt);
    // Keys have their own generator, so changing the loss or duplication settings does not shift
    // the sequence of keys.
    m_keyRandom.seed((seed + 0x9e3779b9u) ^ salt);
}

void TestServer::setTickInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        m_tickTimer.stop();
        return;
    }
    m_tickTimer.start(milliseconds);
}

void TestServer::setTimeSource(std::function<qint64()> source)
{
    m_timeSource = std::move(source);
}

qint64 TestServer::now() const
{
    return m_timeSource();
}

void TestServer::receiveDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        ++m_datagramsReceived;
        // Decided before the session lookup, so session requests can get lost as well.
        if (drop()) {
            ++m_droppedReceived;
            continue;
        }
        const int copies = chance(m_config.duplication) ? 2 : 1;
        m_duplicated += copies - 1;
        // Each copy draws its own delay, so one may be handled now and the other after later
        // datagrams.
        for (int copy = 0; copy < copies; ++copy) {
            const qint64 due = holdUntil();
            if (due > 0) {
                m_held.push_back({due, false, datagram.data(), datagram.senderAddress(),
                                  static_cast<quint16>(datagram.senderPort())});
                continue;
            }
            handleDatagram(datagram.data(), datagram.senderAddress(),
                           static_cast<quint16>(datagram.senderPort()));
        }
    }
    // Left until the socket is drained, so that a datagram following the one that closed a session
    // still finds it and is not reported as a stray.
    closeFinishedSessions();
}

void TestServer::tick()
{
    // Held datagrams go first, so that an acknowledgement among them can reach its session before
    // the session looks for overdue packets.
    releaseHeld();
    const qint64 time = now();
    for (auto &entry : m_sessions) {
        entry.second->tick(time);
        for (const QString &note : entry.second->takeNotes())
            log(QStringLiteral("%1 %2").arg(peerName(*entry.second), note));
        flush(*entry.second);
    }
    closeFinishedSessions();
}

void TestServer::handleDatagram(const QByteArray &datagram, const QHostAddress &address,
                                quint16 port)
{
    // Checked before the lookup, because a request comes from a client without a session or starts
    // its session anew.
    if (datagram.size() >= 2 && datagram[0] == 0 &&
        datagram[1] == static_cast<char>(TestSessionCodec::eSessionRequest)) {
        openSession(datagram, address, port);
        return;
    }
    const auto found = m_sessions.find(sessionKeyOf(address, port));
    if (found == m_sessions.end()) {
        reportStray(address, port, datagram.size());
        return;
    }
    TestPeerSession &session = *found->second;
    const bool wasEstablished = session.established();
    session.receive(datagram, now());
    // makeRoomFor() lets in pending sessions beyond the limit, so it is checked again when one
    // becomes established: with 64 open, the next makes the count 65 and is closed. The return is
    // needed because closeSession() destroys the session that the reference points to; its
    // payloads are not delivered.
    if (!wasEstablished && session.established() && establishedCount() > MAX_SESSIONS) {
        log(QStringLiteral("%1 session refused: %2 sessions are open")
                .arg(found->first)
                .arg(MAX_SESSIONS));
        closeSession(found);
        return;
    }
    for (const QString &note : session.takeNotes())
        log(QStringLiteral("%1 %2").arg(peerName(session), note));
    deliver(session);
    flush(session);
}

void TestServer::openSession(const QByteArray &datagram, const QHostAddress &address, quint16 port)
{
    // Two bytes of opcode, four of version and four of session identifier are required; the length
    // at offset 10 is optional.
    if (datagram.size() < 10) {
        log(QStringLiteral("%1:%2 short session request").arg(address.toString()).arg(port));
        return;
    }
    const quint32 version = TestSessionCodec::readBE32(datagram, 2);
    const quint32 sessionID = TestSessionCodec::readBE32(datagram, 6);
    quint32 maxLength =
        datagram.size() >= 14 ? TestSessionCodec::readBE32(datagram, 10) : DEFAULT_DATAGRAM;
    // An announced 10 becomes 64 and 5000 becomes 4096.
    maxLength = qBound(MIN_DATAGRAM, maxLength, MAX_DATAGRAM);

    const QString key = sessionKeyOf(address, port);
    auto found = m_sessions.find(key);
    if (found != m_sessions.end() && found->second->sessionID() == sessionID) {
        // The response was lost: the same session answers again.
        found->second->touch(now());
        // The stored response is sent again, not a new one, so the client ends up with the key
        // this session already uses.
        write(found->second->response(), address, port);
        return;
    }
    if (found != m_sessions.end()) {
        // A new session from the same port ends the old one, and the servers above forget it.
        log(QStringLiteral("%1 new session %2 replaces session %3")
                .arg(key)
                .arg(sessionID)
                .arg(found->second->sessionID()));
        // Invalidates found; the code below uses only key. Replacing a session frees its own
        // place, so makeRoomFor() is not asked.
        closeSession(found);
    } else if (!makeRoomFor(address)) {
        log(QStringLiteral("%1 session request refused: %2 sessions are open")
                .arg(key)
                .arg(MAX_SESSIONS));
        return;
    }
    quint32 crcKey = 0;
    // Zero is drawn again, so no session gets the key 0.
    while (crcKey == 0)
        crcKey = random32();
    auto session = std::make_unique<TestPeerSession>(address, port, sessionID, crcKey,
                                                     m_config.compression, maxLength, now());
    session->setCombining(m_config.combine);
    session->setResending(m_config.resend);
    // withholds() sees only application payloads, so the session itself has to suppress its
    // disconnect.
    session->setSendingDisconnect(!m_config.withheld.contains(QStringLiteral("SessionDisconnect")));
    log(QStringLiteral("%1 session request (version %2, session %3, %4 bytes max), compression %5")
            .arg(key)
            .arg(version)
            .arg(sessionID)
            .arg(maxLength)
            .arg(m_config.compression ? QStringLiteral("on") : QStringLiteral("off")));
    // Written before the move, which leaves session empty. The response passes through write() and
    // may be lost there; the client's repeated request then gets it again.
    write(session->response(), address, port);
    m_sessions[key] = std::move(session);
}

void TestServer::deliver(TestPeerSession &session)
{
    for (const QByteArray &payload : session.takeDelivered()) {
        if (payload.size() < 2) {
            log(QStringLiteral("%1 application payload of %2 bytes")
                    .arg(peerName(session))
                    .arg(payload.size()));
            continue;
        }
        // The opcode is little-endian: bytes 34 12 give 0x1234. The casts to quint8 keep a byte of
        // 0x80 or more from being sign-extended where char is signed.
        const quint16 opcode = static_cast<quint16>(static_cast<quint8>(payload[0]) |
                                                    (static_cast<quint8>(payload[1]) << 8));
        MessageInfo info;
        const QString name =
            info.findByCode(opcode) ? QString::fromLatin1(info.name) : QStringLiteral("unknown");
        log(QStringLiteral("%1 <- %2 (0x%3), %4 bytes")
                .arg(peerName(session), name)
                .arg(opcode, 4, 16, QLatin1Char('0'))
                .arg(payload.size() - 2));
        // Opcodes the registry does not know are passed on too, so the subclass must cope with
        // them.
        handleMessage(session, opcode, payload.mid(2));
    }
}

void TestServer::flush(TestPeerSession &session)
{
    for (const QByteArray &datagram : session.takeOutgoing())
        write(datagram, session.address(), session.port());
}

void TestServer::write(const QByteArray &datagram, const QHostAddress &address, quint16 port)
{
    // One draw covers the whole datagram: a drop loses it before any copy is made. A held copy
    // counts as sent only when releaseHeld() writes it.
    if (drop()) {
        ++m_droppedSent;
        return;
    }
    const int copies = chance(m_config.duplication) ? 2 : 1;
    m_duplicated += copies - 1;
    for (int copy = 0; copy < copies; ++copy) {
        const qint64 due = holdUntil();
        if (due > 0) {
            m_held.push_back({due, true, datagram, address, port});
            continue;
        }
        ++m_datagramsSent;
        m_socket.writeDatagram(datagram, address, port);
    }
}

bool TestServer::drop()
{
    return chance(m_loss);
}

bool TestServer::chance(double probability)
{
    // Returns without drawing, so a disturbance that is switched off leaves the random sequence of
    // the others unchanged. Draws lie in [0, 1), so a probability of 1.0 succeeds each time.
    if (probability <= 0.0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_lossRandom) < probability;
}

qint64 TestServer::holdUntil()
{
    if (!chance(m_config.reorder))
        return 0;
    ++m_reordered;
    // At least 1 ms, and high not below low, as the distribution requires: limits of 50 and 10
    // give exactly 50. With 20 and 80 at time 1000 the result is 1020 to 1080. Release waits for
    // the next tick, so the real delay can be longer.
    const int low = qMax(1, m_config.reorderMinMs);
    const int high = qMax(low, m_config.reorderMaxMs);
    return now() + std::uniform_int_distribution<int>(low, high)(m_lossRandom);
}

void TestServer::releaseHeld()
{
    const qint64 time = now();
    // Due datagrams are moved out before any is handled, because handling one can send replies,
    // and write() may add those to m_held and invalidate the iterators. Those released together go
    // in the order they were held, not by due time.
    std::vector<HeldDatagram> due;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->due <= time) {
            due.push_back(std::move(*it));
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (const HeldDatagram &held : due) {
        if (held.outgoing) {
            // No second draw for loss or delay: the datagram passed those when it was held.
            ++m_datagramsSent;
            m_socket.writeDatagram(held.datagram, held.address, held.port);
        } else {
            handleDatagram(held.datagram, held.address, held.port);
        }
    }
    if (!due.empty())
        closeFinishedSessions();
}

void TestServer::closeFinishedSessions()
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // Taken before closeSession() erases the current entry; iterators to other map entries
        // stay valid.
        auto next = std::next(it);
        if (it->second->closed())
            closeSession(it);
        it = next;
    }
}

void TestServer::closeSession(SessionMap::iterator it)
{
    // The last queued datagrams, such as a disconnect, go out first. The subclass is then told
    // while the session still exists, and only after that is it destroyed.
    flush(*it->second);
    log(QStringLiteral("%1 session closed").arg(it->first));
    sessionClosed(*it->second);
    m_sessions.erase(it);
}

bool TestServer::withholds(const QByteArray &payload)
{
    if ((m_config.withheld.isEmpty() && m_config.withheldTimes.isEmpty()) || payload.size() < 2)
        return false;
    const quint16 opcode = static_cast<quint16>(static_cast<quint8>(payload[0]) |
                                                (static_cast<quint8>(payload[1]) << 8));
    MessageInfo info;
    if (!info.findByCode(opcode))
        return false;
    const QString name = QString::fromLatin1(info.name);
    // Names withheld for good are checked first and do not use up a count below.
    if (m_config.withheld.contains(name))
        return true;
    const auto times = m_config.withheldTimes.find(name);
    if (times == m_config.withheldTimes.end() || times.value() <= 0)
        return false;
    // Changes this server's own copy of the configuration: with a count of 2, the first two such
    // messages are withheld and the third goes out.
    times.value()--;
    return true;
}

int TestServer::establishedCount() const
{
    int count = 0;
    for (const auto &entry : m_sessions)
        count += entry.second->established() ? 1 : 0;
    return count;
}

void TestServer::restart()
{
    log(QStringLiteral("restarted: %1 sessions forgotten").arg(sessionCount()));
    // Unlike closeSession() this flushes nothing, and the held datagrams go too, so none from
    // before the restart turns up later.
    for (auto &entry : m_sessions)
        sessionClosed(*entry.second);
    m_sessions.clear();
    m_held.clear();
}

// Only pending sessions are ever closed here; established ones keep their place. When 64 are
// established the request is refused before anything is closed.
bool TestServer::makeRoomFor(const QHostAddress &address)
{
    int established = 0;
    int pending = 0;
    int pendingHere = 0;
    SessionMap::iterator oldest = m_sessions.end();
    SessionMap::iterator oldestHere = m_sessions.end();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        const TestPeerSession &session = *it->second;
        if (session.established()) {
            established++;
            continue;
        }
        pending++;
        if (oldest == m_sessions.end() || session.openedAt() < oldest->second->openedAt())
            oldest = it;
        if (session.address() != address)
            continue;
        pendingHere++;
        if (oldestHere == m_sessions.end() || session.openedAt() < oldestHere->second->openedAt())
            oldestHere = it;
    }
    if (established >= MAX_SESSIONS)
        return false;
    // The limit per address comes first, so an address with 256 pending sessions loses its own
    // oldest one. Otherwise, at 1024 in all, the oldest from any address goes.
    SessionMap::iterator giving = pendingHere >= MAX_PENDING_PER_ADDRESS ? oldestHere
                                  : pending >= MAX_PENDING_SESSIONS      ? oldest
                                                                         : m_sessions.end();
    if (giving != m_sessions.end()) {
        log(QStringLiteral("%1 gives way to a new session request").arg(giving->first));
        closeSession(giving);
    }
    return true;
}

void TestServer::reportStray(const QHostAddress &address, quint16 port, int size)
{
    // A flood of them must not flood the log as well.
    m_strays++;
    // The start value of -1000 lets a stray at time 0 be reported. With more at 300, 700 and 1000,
    // the next report comes at 1000 and counts 3.
    if (now() - m_strayReportedAt < STRAY_REPORT_MS)
        return;
    log(QStringLiteral("%1:%2 datagram of %3 bytes outside any session (%4 since the last report)")
            .arg(address.toString())
            .arg(port)
            .arg(size)
            .arg(m_strays));
    m_strays = 0;
    m_strayReportedAt = now();
}

// Does nothing by default; an override is also called from restart(), just before the sessions are
// destroyed.
void TestServer::sessionClosed(TestPeerSession &) {}

void TestServer::sendPayload(TestPeerSession &session, const QByteArray &payload)
{
    // A withheld message does not enter the session, so it leaves no gap in the sequence and is
    // not resent, unlike a datagram lost in write().
    if (withholds(payload)) {
        log(QStringLiteral("%1 message withheld, %2 bytes")
                .arg(peerName(session))
                .arg(payload.size()));
        return;
    }
    session.send(payload, now());
    flush(session);
}

void TestServer::log(const QString &line)
{
    emit logLine(QStringLiteral("[%1] %2").arg(m_name, line));
}

QString TestServer::peerName(const TestPeerSession &session)
{
    return sessionKeyOf(session.address(), session.port());
}

quint32 TestServer::random32()
{
    return static_cast<quint32>(m_keyRandom());
}
