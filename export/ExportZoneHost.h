#ifndef TARVANE_EXPORT_EXPORTZONEHOST_H
#define TARVANE_EXPORT_EXPORTZONEHOST_H

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Game;

// The game root of one zone export. It reads only the asset directory it is given: its
// settings live in a temporary folder of its own (so no stored asset directory is scanned and
// no user setting changes the zone), passwords stay in memory and nothing is drawn.
class ExportZoneHost
{
public:
    ExportZoneHost();
    ~ExportZoneHost();
    ExportZoneHost(const ExportZoneHost &) = delete;
    ExportZoneHost &operator=(const ExportZoneHost &) = delete;

    // Null when the temporary settings folder cannot be made.
    Game *game() const { return m_game.get(); }

private:
    QTemporaryDir m_settingsDir;
    std::unique_ptr<Game> m_game;
};

#endif
