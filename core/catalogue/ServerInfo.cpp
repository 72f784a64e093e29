/*
 * Maps a server's status number to a text and a colour.
 */
#include "core/catalogue/ServerInfo.h"

QString ServerInfo::statusText() const
{
    // A new record has status 0, which matches neither constant and so reads "Unknown".
    switch (status) {
    case STATUS_DOWN:
        return QStringLiteral("Down");
    case STATUS_UP:
        return QStringLiteral("Up");
    default:
        return QStringLiteral("Unknown");
    }
}

QColor ServerInfo::statusColor() const
{
    switch (status) {
    case STATUS_DOWN:
        return QColor(Qt::red);
    case STATUS_UP:
        return QColor(Qt::green);
    default:
        return QColor(Qt::black);
    }
}
