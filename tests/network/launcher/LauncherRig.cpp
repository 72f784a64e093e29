#include "tests/network/launcher/LauncherRig.h"

LauncherRig::LauncherRig(const TestServerConfig &serverConfig)
    : config(serverConfig), login(config), world(config), zone(config), launcher(&log)
{
    attach(launcher, {&login, &world, &zone});
    zone.setNpcStepInterval(0);
    world.setZonePort(zone.port());
    launcher.setLoginHost(QHostAddress(QHostAddress::LocalHost));
    launcher.setLoginPort(login.port());
    launcher.setWorldPort(world.port());
    launcher.setUserName(config.user);
    launcher.setPassword(PASSWORD);
}

bool LauncherRig::walkToLoadingZone()
{
    if (!walkToCharacterSelection())
        return false;
    launcher.characters()->setCurrentIndex(0);
    launcher.enterWorld();
    return runToStage(eLaunchLoadingZone);
}
