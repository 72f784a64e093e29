/*
 * Makes the folders inside a temporary directory and then points HOME and the XDG variables at
 * them. The environment is touched only once each folder exists and the permissions are set, so
 * the early returns leave it as it was.
 */
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

TestHome::TestHome()
{
    if (!m_dir.isValid())
        return;
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &f : folders) {
        if (!QDir(m_dir.path()).mkpath(f.folder))
            return;
    }
    // Qt refuses a runtime folder that others may enter.
    if (!QFile::setPermissions(m_dir.filePath("runtime"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    for (const auto &f : folders)
        qputenv(f.variable, QFile::encodeName(m_dir.filePath(f.folder)));
    m_valid = true;
}
