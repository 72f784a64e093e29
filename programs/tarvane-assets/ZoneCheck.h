#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_ZONECHECK_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_ZONECHECK_H

#include "programs/tarvane-assets/CommandOutput.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LocalZoneHost;
class QIODevice;
class QOffscreenSurface;
class QOpenGLContext;

// The command "check DIR [ZONE...]": loads each zone of an asset directory with the game's
// own code, uploads it to an offscreen OpenGL context, and prints one line per zone and per
// shared archive saying what was found or why it does not load. Needs a QGuiApplication.
class ZoneCheck
{
public:
    // How long a zone's textures and meshes may take to reach the GPU.
    static const int UPLOAD_TIMEOUT_MS = 60000;
    // The archives every zone shares, in the order they are reported.
    static const QStringList &sharedArchives();

    ZoneCheck(QIODevice *out, QIODevice *err);
    explicit ZoneCheck(const CommandOutput &output);
    ~ZoneCheck();
    ZoneCheck(const ZoneCheck &) = delete;
    ZoneCheck &operator=(const ZoneCheck &) = delete;

    // A line per zone on standard error while checking more than one; by default only when
    // standard error is a terminal.
    void setProgress(bool progress) { m_output.setProgress(progress); }
    // A zone or archive that loads with warnings fails.
    void setStrict(bool strict) { m_strict = strict; }

    // The operands after "check". 0 when everything loads, 1 when anything failed, 2 for a
    // usage error, whose problem is stored for the caller to report.
    int run(const QStringList &operands, QString *usageProblem);

private:
    struct Outcome
    {
        bool ok = false;
        // The columns after the name and "ok" or "failed".
        QString text;
        // What was printed while something that loads loaded: a texture, a model or a
        // file that did not.
        QStringList warnings;
    };

    bool createContext(QString &error);
    QStringList zonesToCheck(const QStringList &named) const;
    Outcome checkZone(const QString &name);
    Outcome checkShared(const QString &name);
    bool finishUpload(const std::function<bool()> &step);
    static QString genericFailure(const QString &name);
    // Why the zone did not load: the first file that is missing or wrong.
    QString diagnoseZone(const QString &name) const;
    // Empty when the archive opens and holds a readable WLD file of that name.
    QString probeArchive(const QString &fileName, const QString &wldName) const;
    void showProgress(int index, int count, const QString &name);
    // The warning lines and the line of a zone or archive; false when it failed.
    bool writeOutcome(const QString &name, Outcome outcome);

    CommandOutput m_output;
    bool m_strict = false;
    QString m_dir;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<LocalZoneHost> m_host;
};

#endif
