#include "export/ExportZoneHost.h"

#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"

#include <QDir>
#include <QSettings>

ExportZoneHost::ExportZoneHost()
{
    if (!m_settingsDir.isValid())
        return;
    auto *settings =
        new QSettings(QDir(m_settingsDir.path()).filePath("export.ini"), QSettings::IniFormat);
    m_game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore(), settings);
}

ExportZoneHost::~ExportZoneHost() = default;
