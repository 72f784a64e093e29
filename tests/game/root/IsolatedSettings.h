#ifndef TARVANE_TESTS_GAME_ROOT_ISOLATEDSETTINGS_H
#define TARVANE_TESTS_GAME_ROOT_ISOLATEDSETTINGS_H

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// Points the user-scope INI settings at a temporary directory, so that no test reads or
// writes the user's real settings. Make it before the Game.
class IsolatedSettings
{
public:
    IsolatedSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path()); }
    IsolatedSettings(const IsolatedSettings &) = delete;
    IsolatedSettings &operator=(const IsolatedSettings &) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

#endif
