/*
 * Sets up a game, a launcher and three test servers, and walks them into a zone that it writes
 * itself. The constructor connects the parts and, unless told otherwise, creates the game and
 * fills in the test login.
 */
#include "ClientRig.h"

#include "core/catalogue/ZoneInfo.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

ClientRig::ClientRig(const TestServerConfig &serverConfig, bool create)
    : config(serverConfig), login(config), world(config), zone(config), launcher(&log),
      credentials(new MemoryCredentialStore())
{
    attach(launcher, login, world, zone);
    if (create) {
        createGame();
        useTestLogin(config.user, password());
    }
}

ClientRig::~ClientRig()
{
    // Creating the game hands the store over to it; only a rig that never had a game still has to
    // delete it.
    if (!game)
        delete credentials;
}

void ClientRig::createGame()
{
    game = std::make_unique<Game>(&log, &launcher, credentials);
    game->setAssetPath(assets.path());
}

GameClient *ClientRig::client() const
{
    return game ? game->client() : nullptr;
}

QString ClientRig::zoneName() const
{
    ZoneInfo info;
    return info.findByID(zoneID()) ? info.shortName : QString();
}

unsigned short ClientRig::zoneID() const
{
    return config.characters.isEmpty() ? 0 : config.characters.first().zoneID;
}

bool ClientRig::writeZone()
{
    ZoneArchiveWriter writer(zoneName());
    ZoneArchiveWriter::Material floor;
    floor.name = "FLOOR";
    floor.textures.append(TextureWriter::solidBmp(4, 4, qRgb(0, 128, 0)));
    writer.addMaterial(floor);
    writer.addRegion(ZoneArchiveWriter::floorRegion(-500.0f, -500.0f, 500.0f, 500.0f, 0.0f));
    // The single strip spans x from -500 to 500, just like the floor.
    writer.setRegionTree(ZoneArchiveWriter::stripTree(1, -500.0f, 1000.0f));
    return writer.writeFile(assets.path());
}

bool ClientRig::walkIntoZone()
{
    if (!writeZone() || !walkToCharacterSelection())
        return false;
    launcher.characters()->setCurrentIndex(0);
    launcher.enterWorld();
    return runToStage(eLaunchEnteredZone);
}

void ClientRig::deliver(Message &message)
{
    // Emitting the launcher's signal skips the network.
    emit launcher.messageReceived(message);
}
