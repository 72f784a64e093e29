/*
 * Sets up the launcher with its servers and walks it from character selection to zone loading.
 */
#include "tests/network/launcher/LauncherRig.h"

LauncherRig::LauncherRig(const TestServerConfig &serverConfig)
    : config(serverConfig), login(config), world(config), zone(config), launcher(&log)
{
    // The servers were built from the member config, which outlives them.
    attach(launcher, login, world, zone);
    useTestLogin(config.user, PASSWORD);
}

bool LauncherRig::walkToLoadingZone()
{
    if (!walkToCharacterSelection())
        return false;
    launcher.characters()->setCurrentIndex(0);
    launcher.enterWorld();
    return runToStage(eLaunchLoadingZone);
}
