/*
 * Runs the client's side of a session, steered by the launcher's stage. A stage change starts or
 * stops timers, saves the login or unloads the zone, and the stage also decides which handler a
 * server message reaches. Entering a zone is a handshake: ZoneEntry spawns the player and starts
 * the asset load, the end of the load and NewZone, in either order, lead to the spawn request, and
 * the second SendExpZonein puts the player into the zone. Timers on the waits for NewZone and
 * SendExpZonein fall back to character selection.
 */
#include "game/client/GameClient.h"

#include "core/log/Log.h"
#include "core/message/AnimationMessage.h"
#include "core/message/ChannelMessageMessage.h"
#include "core/message/ClientUpdateMessage.h"
#include "core/message/DamageMessage.h"
#include "core/message/DeathMessage.h"
#include "core/message/DeleteSpawnMessage.h"
#include "core/message/FormattedMessageMessage.h"
#include "core/message/GroundSpawnMessage.h"
#include "core/message/HPUpdateMessage.h"
#include "core/message/MOTDMessage.h"
#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/message/NewSpawnMessage.h"
#include "core/message/NewZoneMessage.h"
#include "core/message/RequestClientZoneChangeMessage.h"
#include "core/message/SendZonepointsMessage.h"
#include "core/message/SpawnAppearanceMessage.h"
#include "core/message/SpecialMesgMessage.h"
#include "core/message/WearChangeMessage.h"
#include "core/message/ZoneEntryMessage.h"
#include "core/message/ZoneSpawnsMessage.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/core/Game.h"
#include "game/credentials/CredentialStore.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "network/launcher/Launcher.h"
#include "network/time/Clock.h"
#include "network/time/Timer.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QtDebug>

#include <cstdarg>

namespace {

// restoreLogin reads what rememberLogin wrote under these keys, so changing one loses the value
// users have saved.
const char *const USER_KEY = "user";
const char *const LOGIN_HOST_KEY = "loginHost";
const char *const LOGIN_PORT_KEY = "loginPort";

// Spawn event types beyond this are outside the range of the actor's event enumeration.
const unsigned MAX_SPAWN_EVENT = 15;

} // namespace

GameClient::GameClient(Launcher *launcher, Game *game)
    : m_launcher(launcher), m_game(game), m_zone(game->zone()),
      m_newZoneTimer(launcher->clock()->create(NEW_ZONE_TIMEOUT, "New zone timeout")),
      m_campTimer(launcher->clock()->create(CAMP_DELAY, "Camp")),
      m_zoneEntryTimer(launcher->clock()->create(ZONE_ENTRY_TIMEOUT, "Zone entry timeout"))
{
    // Nothing is connected yet, so a signal raised while the launcher is being filled in does not
    // reach this object.
    restoreLogin();
    connect(m_launcher, &Launcher::launchStageChanged, this, &GameClient::handleStageChange);
    connect(m_launcher, &Launcher::messageReceived, this, &GameClient::handleMessage);
    connect(m_zone, &Zone::loadFailed, this, &GameClient::handleZoneLoadFailed);
    connect(m_zone, &Zone::loaded, this, &GameClient::handleZoneLoadFinished);
    connect(m_newZoneTimer, &Timer::elapsed, this, &GameClient::handleNewZoneTimeout);
    connect(m_campTimer, &Timer::elapsed, this, &GameClient::handleCampReady);
    connect(m_zoneEntryTimer, &Timer::elapsed, this, [this] {
        m_launcher->toCharacterSelectionBecause(
            QStringLiteral("The zone server did not send SendExpZonein."));
    });
    if (CredentialStore *credentials = m_game->credentials()) {
        connect(credentials, &CredentialStore::writeFinished, this, [this](bool remembered) {
            const QString error = remembered ? QString() : m_game->credentials()->writeError();
            // A successful write gives an empty error and stays silent. The first failure is
            // passed on, and later ones are dropped for the life of this client, since each login
            // writes the password again.
            if (error.isEmpty() || m_credentialsReported)
                return;
            m_credentialsReported = true;
            emit loginNotRemembered(error);
        });
    }
}

GameClient::~GameClient()
{
    // The clock keeps its timers; they must not act for a client that is gone.
    m_newZoneTimer->clear();
    m_campTimer->clear();
    m_zoneEntryTimer->clear();
    QObject::disconnect(m_newZoneTimer, nullptr, this, nullptr);
    QObject::disconnect(m_zoneEntryTimer, nullptr, this, nullptr);
}

bool GameClient::isConnected() const
{
    // Camping does not count as connected, although handleMessage still applies zone messages
    // during it.
    return m_launcher->stage() == eLaunchEnteredZone;
}

bool GameClient::isChangingZones() const
{
    return m_launcher->isChangingZones();
}

void GameClient::logout()
{
    m_launcher->toCharacterSelection();
}

QString GameClient::campingText() const
{
    if (m_launcher->stage() != eLaunchCamping || !m_campTimer->active())
        return QString();
    // Rounds up to whole seconds, so the text does not show 0 while time is left: 1 ms gives 1,
    // and 2500 ms gives 3499 / 1000 = 3.
    const int seconds = (m_campTimer->remaining() + 999) / 1000;
    return QStringLiteral("Camping: you leave the zone in %1 s.\nMove to stay.").arg(seconds);
}

void GameClient::restoreLogin()
{
    QSettings *settings = m_game->settings();
    const QString user = settings->value(USER_KEY).toString();
    m_launcher->setUserName(user);

    QString host = settings->value(LOGIN_HOST_KEY).toString();
    if (!m_launcher->setLoginHost(host)) {
        // A missing or unreadable host falls back to this machine.
        host = QHostAddress(QHostAddress::LocalHost).toString();
        m_launcher->setLoginHost(host);
    }

    bool ok = false;
    int port = settings->value(LOGIN_PORT_KEY, DEFAULT_LOGIN_PORT).toInt(&ok);
    // Text that is no number clears ok, and 0 or 70000 fails the range test; both end at the
    // default port, as a missing entry does.
    if (!ok || port <= 0 || port > 65535)
        port = DEFAULT_LOGIN_PORT;
    m_launcher->setLoginPort(port);

    CredentialStore *credentials = m_game->credentials();
    // The password is looked up under the host after the fallback above, so it belongs to the
    // address really set. Without a store or a user name the launcher gets an empty password.
    m_launcher->setPassword(credentials && !user.isEmpty() ? credentials->readPassword(host, user)
                                                           : QString());
}

// Called on reaching eLaunchSelectServer, so the values are those the launcher holds once it has
// got that far. The password goes to the credential store and not into the settings; how that
// write ended is reported through writeFinished, connected in the constructor.
void GameClient::rememberLogin()
{
    const QString user = m_launcher->userName();
    const QString host = m_launcher->loginHost().toString();
    QSettings *settings = m_game->settings();
    settings->setValue(USER_KEY, user);
    settings->setValue(LOGIN_HOST_KEY, host);
    settings->setValue(LOGIN_PORT_KEY, m_launcher->loginPort());
    settings->sync();
    if (CredentialStore *credentials = m_game->credentials())
        credentials->writePassword(host, user, m_launcher->password());
}

void GameClient::sendPlayerUpdate(unsigned short spawnID, const SpawnState &state)
{
    // Updates outside eLaunchEnteredZone are dropped and not queued, which includes the time spent
    // camping.
    if (m_launcher->stage() != eLaunchEnteredZone)
        return;
    ClientUpdateMessage message;
    message.spawnID = spawnID;
    message.state = state;
    m_launcher->send(message);
}

// Does nothing unless camping, so a caller need not check the stage first.
void GameClient::stayInZone()
{
    if (m_launcher->stage() != eLaunchCamping)
        return;
    m_campTimer->clear();
    m_launcher->setStage(eLaunchEnteredZone);
    writeLog("You stay in the zone.");
}

void GameClient::sendTextMessage(QString text)
{
    ChannelMessageMessage message;
    message.sender = m_launcher->currentCharName();
    message.language = SAY_LANGUAGE;
    message.channel = SAY_CHANNEL;
    message.skill = SAY_SKILL;
    message.text = text;
    m_launcher->send(message);
}

// Both commands travel as ordinary say text. Within the current zone the coordinates go out with y
// before x, so (10, 20, 3) becomes "#goto 20 10 3". For another zone only its short name is sent
// and the position is not used; an unknown zone ID sends nothing.
void GameClient::gotoZone(const vec3 &position, unsigned short zoneID)
{
    if (zoneID == m_zone->id()) {
        sendTextMessage(QString("#goto %1 %2 %3")
                            .arg(QString::number(double(position.y), 'g', 6),
                                 QString::number(double(position.x), 'g', 6),
                                 QString::number(double(position.z), 'g', 6)));
        return;
    }
    ZoneInfo info;
    if (info.findByID(zoneID))
        sendTextMessage(QString("#zone %1").arg(info.shortName));
}

// Looks the point up in the list from the last SendZonepoints message; before one has arrived,
// every ID is unknown and only logged.
void GameClient::changeZone(unsigned zonePointID)
{
    for (const ZonePoint &point : qAsConst(m_zonePoints)) {
        if (point.pointID == zonePointID) {
            m_launcher->changeZone(point);
            return;
        }
    }
    qDebug("warning: unknown zone point ID: %d", int(zonePointID));
}

// Messages can name a spawn that is not in the zone's map; the log line then still gets a text,
// such as "spawn 42".
QString GameClient::spawnName(unsigned spawnID) const
{
    if (const CharacterActor *actor = m_zone->actors()->findActor(spawnID))
        return actor->name();
    return QString("spawn %1").arg(spawnID);
}

QString GameClient::chatLine(const ChannelMessageMessage &message) const
{
    const bool mine = message.sender == m_launcher->currentCharName();
    const QString channel =
        message.channel == SAY_CHANNEL ? QString() : QString(" on channel %1").arg(message.channel);
    // The sender is compared in its raw form, before displayName changes it for the log. Passing
    // all strings to one arg() call replaces the markers in a single pass, so a "%1" typed by a
    // player stays as typed.
    if (mine)
        return QString("You say%1, '%2'").arg(channel, message.text);
    return QString("%1 says%2, '%3'")
        .arg(CharacterActor::displayName(message.sender), channel, message.text);
}

void GameClient::writeLogLine(QString line)
{
    Log *log = m_game->log();
    // The test for an empty line has to come before line[0] is touched below.
    if (!log || line.isEmpty())
        return;
    // A line may start with a name in lower case ("a rat hits ..."); it reads as a sentence.
    line[0] = line[0].toUpper();
    log->writeLine(line);
}

// Takes a printf format. A QString cannot pass through the variable arguments, so callers hand it
// over with qPrintable for a %s; text from the server belongs in such an argument and not in the
// format.
void GameClient::writeLog(const char *format, ...)
{
    Log *log = m_game->log();
    if (!log)
        return;
    va_list args;
    va_start(args, format);
    log->writeLineV(format, args);
    va_end(args);
}

// Stages.

void GameClient::handleStageChange()
{
    const LaunchStage stage = m_launcher->stage();
    // Relies on the order of the LaunchStage values: a stage below eLaunchLoadingZone with a zone
    // still loaded means the session has fallen back, and the zone must go.
    const bool leave = m_zone->isLoaded() && stage < eLaunchLoadingZone;
    // Both timers guard waits that belong to loading. Left running, they would throw a player who
    // has already entered back to character selection.
    if (stage != eLaunchLoadingZone) {
        m_zoneEntryTimer->clear();
        m_newZoneTimer->clear();
    }
    if (stage != eLaunchCamping)
        m_campTimer->clear();
    switch (stage) {
    case eLaunchCamping:
        // The client times the camp itself: when the timer elapses, handleCampReady moves on to
        // eLaunchLeavingZone. Any other stage has stopped the timer above.
        m_campTimer->start();
        m_launcher->sendEmpty(MessageID::Camp);
        break;
    case eLaunchLeavingZone:
        m_launcher->sendEmpty(MessageID::Logout);
        leaveZone();
        // leaveZone has just run; falling out of the switch could run it a second time through
        // leave.
        return;
    case eLaunchSelectServer:
        rememberLogin();
        break;
    default:
        break;
    }
    if (leave)
        leaveZone();
}

void GameClient::leaveZone()
{
    // The zone is unloaded before the launcher changes stage, because handleStageChange calls this
    // method again if it finds a zone still loaded in an early stage.
    m_zone->unload();
    // The next zone's first SendExpZonein must be answered again and not be taken for the second.
    m_expZoneinSent = false;
    m_launcher->toCharacterSelection();
}

void GameClient::handleCampReady()
{
    // Camping may have ended otherwise meanwhile, by a zone change for instance.
    if (m_launcher->stage() == eLaunchCamping)
        m_launcher->setStage(eLaunchLeavingZone);
}

// Messages.

void GameClient::handleMessage(Message &message)
{
    // The loading handler passes what it does not consume on to the actor and object handlers, so
    // spawns that arrive before the player has entered are applied too. In the stages not listed
    // here a message is left as the launcher marked it.
    switch (m_launcher->stage()) {
    case eLaunchEnteringZone:
    case eLaunchLoadingZone:
        handleZoneLoadMessage(message);
        break;
    case eLaunchEnteredZone:
    case eLaunchCamping:
    case eLaunchLeavingZone:
        handleZoneActorMessage(message);
        handleZoneObjectMessage(message);
        break;
    default:
        break;
    }
    if (!message.handled()) {
        MessageInfo info;
        info.findByID(message.id());
        // An ID that is not in the table can leave the name null, which must not reach %s.
        writeLog("Unhandled message: %s (0x%x)", info.name ? info.name : "", unsigned(info.code));
    }
}

void GameClient::handleZoneLoadMessage(Message &message)
{
    // A message whose cast fails breaks out of the switch instead of returning, so it stays
    // unmarked and handleMessage logs it.
    switch (message.id()) {
    case MessageID::MOTD:
        if (const MOTDMessage *motd = messageCast<MOTDMessage>(&message)) {
            writeLog("MOTD: %s", qPrintable(motd->text));
            message.setHandled(true);
            return;
        }
        break;
    case MessageID::ZoneEntry:
        if (const ZoneEntryMessage *entry = messageCast<ZoneEntryMessage>(&message)) {
            m_zone->actors()->spawnPlayer(entry->spawn);
            const CharacterInfo *character = m_launcher->characters()->current();
            ZoneInfo info;
            // The load starts early, from the zone in the character's record, without waiting for
            // NewZone. With no current character the lookup uses 0; if no zone is found, nothing
            // loads here and the NewZone case starts the load.
            if (info.findByID(character ? character->zone : 0))
                loadZoneAssets(info);
            message.setHandled(true);
            return;
        }
        break;
    case MessageID::NewZone:
        if (const NewZoneMessage *newZone = messageCast<NewZoneMessage>(&message)) {
            m_newZoneTimer->clear();
            m_newZoneReceived = true;
            // A zone on its way asks for the spawns once it has loaded.
            if (m_zone->isLoaded())
                requestSpawns();
            else if (!m_zone->isLoading())
                loadZoneAssets(newZone->zone);
            message.setHandled(true);
            return;
        }
        break;
    case MessageID::SendZonepoints:
        if (const SendZonepointsMessage *points = messageCast<SendZonepointsMessage>(&message)) {
            m_zonePoints = points->points;
            message.setHandled(true);
            return;
        }
        break;
    case MessageID::SendExpZonein:
        // The server sends this message twice. The first is answered in kind and starts the wait
        // for the second, which completes the entry.
        if (!m_expZoneinSent) {
            m_launcher->sendEmpty(MessageID::SendExpZonein);
            m_expZoneinSent = true;
            m_zoneEntryTimer->start();
        } else {
            handleSecondExpZonein();
        }
        message.setHandled(true);
        return;
    default:
        break;
    }
    // A message the launcher has dealt with keeps its mark.
    handleZoneActorMessage(message);
    handleZoneObjectMessage(message);
}

void GameClient::handleSecondExpZonein()
{
    const CharacterActor *player = m_zone->player();
    // Entry needs a loaded zone and a player with a nonzero spawn ID; lacking either, the session
    // returns to character selection.
    if (!m_zone->isLoaded() || !player || player->spawnID() == 0) {
        m_launcher->toCharacterSelection();
        return;
    }
    m_zone->playerEntry();
    // The player enters the zone before the stage changes, since sendPlayerUpdate lets updates
    // through from this stage on. The change also stops the zone entry timer, and ClientReady goes
    // out last, when the client can act on what follows.
    m_launcher->setStage(eLaunchEnteredZone);
    m_launcher->sendEmpty(MessageID::ClientReady);
}

void GameClient::loadZoneAssets(const ZoneInfo &info)
{
    const QString dir = m_game->assetPath();
    GamePacks *packs = m_game->packs();
    m_game->loadSky(dir);
    packs->loadBuiltinOjects(dir);
    packs->loadCharacters(QString("%1/global_chr.s3d").arg(dir), QString(), true);
    packs->loadObjects(QString("%1/gequip.s3d").arg(dir), QString());
    packs->loadObjects(QString("%1/gequip5.s3d").arg(dir), QString());
    // Comes after the packs that are kept by the game and not by the zone. The outcome arrives
    // later, in handleZoneLoadFinished or handleZoneLoadFailed.
    m_zone->startLoad(dir, info);
}

void GameClient::requestSpawns()
{
    // Starts the wait for SendExpZonein; handleSecondExpZonein ends it by changing the stage.
    m_zoneEntryTimer->start();
    m_launcher->sendEmpty(MessageID::ReqClientSpawn);
}

void GameClient::handleNewZoneTimeout()
{
    m_launcher->toCharacterSelectionBecause(
        m_loadFailure.isEmpty()
            ? QStringLiteral("The zone server did not send the zone's description (NewZone).")
            : m_loadFailure);
}

void GameClient::handleZoneLoadFinished()
{
    // Drops the reason of an earlier failed try, which a later timeout would otherwise report.
    m_loadFailure.clear();
    if (m_newZoneReceived) {
        requestSpawns();
    } else {
        // The spawns are requested when NewZone arrives and finds the zone loaded.
        m_newZoneTimer->start();
        m_launcher->sendEmpty(MessageID::ReqNewZone);
    }
}

void GameClient::handleZoneLoadFailed(QString name)
{
    writeLog("Failed to load zone '%s'", qPrintable(name));
    const QString archive = QDir(m_game->assetPath()).absoluteFilePath(name + ".s3d");
    m_loadFailure =
        QFileInfo::exists(archive)
            ? QStringLiteral("Zone '%1' could not be loaded from %2.").arg(name, archive)
            : QStringLiteral("Zone '%1' could not be loaded: %2 is missing.").arg(name, archive);
    if (m_newZoneReceived) {
        m_launcher->toCharacterSelectionBecause(m_loadFailure);
    } else {
        // The zone taken from the character's record did not load, so the server is asked for its
        // description; NewZone then starts a second load. The failure text is kept in case no
        // answer comes.
        m_newZoneTimer->start();
        m_launcher->sendEmpty(MessageID::ReqNewZone);
    }
}

void GameClient::handleZoneActorMessage(Message &message)
{
    ZoneActors *actors = m_zone->actors();
    // Cleared only when a cast fails, which leaves the message to be logged as unhandled. A
    // message about a spawn that is not in the zone changes nothing but still counts as handled.
    bool handled = true;
    switch (message.id()) {
    case MessageID::ZoneSpawns:
        if (const ZoneSpawnsMessage *m = messageCast<ZoneSpawnsMessage>(&message)) {
            for (const SpawnInfo &spawn : m->spawns)
                actors->createActor(spawn);
        } else {
            handled = false;
        }
        break;
    case MessageID::NewSpawn:
        if (const NewSpawnMessage *m = messageCast<NewSpawnMessage>(&message))
            actors->createActor(m->spawn);
        else
            handled = false;
        break;
    case MessageID::ClientUpdate:
        if (const ClientUpdateMessage *m = messageCast<ClientUpdateMessage>(&message)) {
            if (CharacterActor *actor = actors->findActor(m->spawnID))
                actor->setState(m->state);
        } else {
            handled = false;
        }
        break;
    case MessageID::DeleteSpawn:
        if (const DeleteSpawnMessage *m = messageCast<DeleteSpawnMessage>(&message)) {
            const CharacterActor *actor = actors->findActor(m->spawnID);
            // A corpse ignores the deletion, so the body stays in the zone after the server has
            // dropped the spawn.
            if (actor && !actor->isCorpse())
                actors->removeActor(m->spawnID);
        } else {
            handled = false;
        }
        break;
    case MessageID::SpawnAppearance:
        if (const SpawnAppearanceMessage *m = messageCast<SpawnAppearanceMessage>(&message)) {
            CharacterActor *actor = actors->findActor(m->spawnID);
            // The range is tested before the cast to the enumeration: 15 is still passed on, 16 is
            // only logged.
            if (actor && m->type <= MAX_SPAWN_EVENT)
                actor->handleAppearance(CharacterActor::SpawnEventType(m->type), m->parameter);
            else if (actor)
                qDebug("Spawn event: %d, arg: %d for spawn: %d", int(m->type), int(m->parameter),
                       int(m->spawnID));
        } else {
            handled = false;
        }
        break;
    case MessageID::Animation:
        if (const AnimationMessage *m = messageCast<AnimationMessage>(&message)) {
            if (CharacterActor *actor = actors->findActor(m->spawnID))
                actor->handleAnimation(m->animation, m->value);
        } else {
            handled = false;
        }
        break;
    case MessageID::WearChange:
        if (const WearChangeMessage *m = messageCast<WearChangeMessage>(&message)) {
            CharacterActor *actor = actors->findActor(m->spawnID);
            // Slots count from 0, so EQUIPMENT_SLOTS itself is already out of range and the change
            // is dropped.
            if (actor && m->slot < SpawnInfo::EQUIPMENT_SLOTS)
                actor->setEquip(SlotID(m->slot), m->material, m->color);
        } else {
            handled = false;
        }
        break;
    case MessageID::HPUpdate:
        if (const HPUpdateMessage *m = messageCast<HPUpdateMessage>(&message)) {
            if (CharacterActor *actor = actors->findActor(m->spawnID))
                actor->updateHP(m->currentHP, m->maximumHP);
        } else {
            handled = false;
        }
        break;
    case MessageID::Death:
        if (const DeathMessage *m = messageCast<DeathMessage>(&message)) {
            qDebug("Death: 0x%x -> 0x%x: %d hp", m->killerID, m->spawnID, int(m->damage));
            // A killer ID of 0 stands for a death without a killer. For a spawn 7 that is not in
            // the zone the log reads "Spawn 7 has died", the capital coming from writeLogLine.
            writeLogLine(m->killerID == 0
                             ? QString("%1 has died").arg(spawnName(m->spawnID))
                             : QString("%1 has been slain by %2")
                                   .arg(spawnName(m->spawnID), spawnName(m->killerID)));
            if (CharacterActor *actor = actors->findActor(m->spawnID))
                actor->handleAppearance(CharacterActor::DeathEvent, 0);
        } else {
            handled = false;
        }
        break;
    case MessageID::Damage:
        if (const DamageMessage *m = messageCast<DamageMessage>(&message)) {
            qDebug("Damage: 0x%x -> 0x%x: %d hp", unsigned(m->sourceID), unsigned(m->targetID),
                   int(m->amount));
            // Only writes the log line; the hit points themselves change with HPUpdate.
            writeLogLine(QString("%1 hits %2 for %3 %4")
                             .arg(spawnName(m->sourceID), spawnName(m->targetID))
                             .arg(m->amount)
                             .arg(m->amount == 1 ? "point" : "points"));
        } else {
            handled = false;
        }
        break;
    case MessageID::ChannelMessage:
        if (const ChannelMessageMessage *m = messageCast<ChannelMessageMessage>(&message)) {
            qDebug("['%s' -> '%s'] %s", qPrintable(m->sender), qPrintable(m->target),
                   qPrintable(m->text));
            writeLogLine(chatLine(*m));
        } else {
            handled = false;
        }
        break;
    case MessageID::SpecialMesg:
        if (const SpecialMesgMessage *m = messageCast<SpecialMesgMessage>(&message))
            writeLog("[Type %d target %d] %s", int(m->messageType), int(m->targetID),
                     qPrintable(m->text));
        else
            handled = false;
        break;
    case MessageID::FormattedMessage:
        if (const FormattedMessageMessage *m = messageCast<FormattedMessageMessage>(&message))
            writeLog("[StrID=%d type=%d numArgs=%d]", int(m->stringID), int(m->messageType),
                     int(m->arguments.size()));
        else
            handled = false;
        break;
    // Nothing is done with the value, but the message is marked handled so that it does not fill
    // the log.
    case MessageID::Stamina:
        break;
    case MessageID::RequestClientZoneChange:
        handleZoneChangeRequest(message);
        // handleZoneChangeRequest sets the mark itself, so the common ending below is skipped.
        return;
    default:
        return;
    }
    if (handled)
        message.setHandled(true);
}

void GameClient::handleZoneChangeRequest(Message &message)
{
    const RequestClientZoneChangeMessage *request =
        messageCast<RequestClientZoneChangeMessage>(&message);
    if (!request)
        return;
    message.setHandled(true);
    writeLog("Received zone change request: zoneID %d (%f %f %f)", int(request->zoneID),
             double(request->x), double(request->y), double(request->z));
    const vec3 position(request->x, request->y, request->z);
    // A request for the current zone only moves the player, with no unload or new load.
    if (request->zoneID == m_zone->id()) {
        if (CharacterActor *player = m_zone->player())
            player->move(position, request->heading);
        return;
    }
    ZonePoint point;
    // The target does not come from the server's list of zone points, so a point is made up for
    // the launcher with ID 0 and the requested heading in extraValue.
    point.pointID = 0;
    point.x = position.x;
    point.y = position.y;
    point.z = position.z;
    point.extraValue = request->heading;
    point.zoneID = request->zoneID;
    point.instance = request->instance;
    m_launcher->changeZone(point);
}

void GameClient::handleZoneObjectMessage(Message &message)
{
    switch (message.id()) {
    case MessageID::GroundSpawn:
        if (const GroundSpawnMessage *m = messageCast<GroundSpawnMessage>(&message)) {
            m_zone->objects()->createObject(m->object);
            message.setHandled(true);
        }
        break;
    case MessageID::MoveDoor:
        // No door is moved; the mark only keeps the message out of the unhandled log.
        message.setHandled(true);
        break;
    default:
        break;
    }
}
