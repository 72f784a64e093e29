#ifndef TARVANE_NETWORK_LAUNCHSTAGE_H
#define TARVANE_NETWORK_LAUNCHSTAGE_H

enum LaunchStage
{
    eLaunchEnterLogin = 0,
    eLaunchSendingLogin = 1,
    eLaunchSelectServer = 2,
    eLaunchRequestingPlay = 3,
    eLaunchEnteringWorld = 4,
    eLaunchEnteredWorld = 5,
    eLaunchSelectCharacter = 6,
    eLaunchEnteringZone = 7,
    eLaunchLoadingZone = 8,
    eLaunchEnteredZone = 9,
    eLaunchCamping = 10,
    eLaunchLeavingZone = 11,
    eLaunchLeftZone = 12,
    eLaunchChangingZone = 13
};

#endif
