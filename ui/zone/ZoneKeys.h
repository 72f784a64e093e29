#ifndef TARVANE_UI_ZONE_ZONEKEYS_H
#define TARVANE_UI_ZONE_ZONEKEYS_H

#include <QString>
#include <QVector>

// What each key and mouse action of the zone window does: the one list behind Help › Keys
// and the README's table.
struct ZoneKey
{
    const char *keys;
    const char *action;
};

class ZoneKeys
{
public:
    static const QVector<ZoneKey> &all();
    // For the README: a Markdown table, the keys in bold.
    static QString markdownTable();
    // For the Help › Keys window.
    static QString htmlTable();
};

#endif
