#ifndef TARVANE_CORE_CATALOGUE_SERVERINFO_H
#define TARVANE_CORE_CATALOGUE_SERVERINFO_H

#include <QColor>
#include <QString>

// One world server of the login server's list.
struct ServerInfo
{
    static constexpr int STATUS_DOWN = 1;
    static constexpr int STATUS_UP = 2;

    QString host;
    QString name;
    QString secondText;
    QString thirdText;
    unsigned int flags = 0;
    unsigned int serverID = 0;
    int status = 0;
    unsigned int playerCount = 0;

    // "Down", "Up" or "Unknown".
    QString statusText() const;
    // Red when down, green when up, black otherwise.
    QColor statusColor() const;
};

#endif
