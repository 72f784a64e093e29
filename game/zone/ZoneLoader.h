#ifndef TARVANE_GAME_ZONE_ZONELOADER_H
#define TARVANE_GAME_ZONE_ZONELOADER_H

#include "core/catalogue/ZoneInfo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CharacterPack;
class PackHost;
class PFSArchive;
class QTimer;
class SoundTrigger;
class WLDData;
class Zone;
struct ParsedObjects;
struct ParsedTerrain;

// Everything a zone's load reads from its files before the zone is built from them. Each
// worker fills members of its own (the record and the directory are set before any starts);
// the zone's thread takes the archive and the zone's own files once their worker is past
// them, the rest once every worker has ended. Deletes what the zone did not take.
struct ZoneFiles
{
    ZoneFiles() = default;
    ~ZoneFiles();
    ZoneFiles(const ZoneFiles &) = delete;
    ZoneFiles &operator=(const ZoneFiles &) = delete;

    QString assetDir;
    ZoneInfo info;
    bool deriveValues = false;
    PFSArchive *archive = nullptr;
    WLDData *wld = nullptr;
    ParsedTerrain *terrain = nullptr;
    ParsedObjects *objects = nullptr;
    WLDData *lights = nullptr;
    CharacterPack *characters = nullptr;
    QVector<SoundTrigger *> soundTriggers;
};

// Loads a zone in stages: the archives are read, inflated and parsed on a few worker threads
// (the zone's own files on one, the objects and the characters beside it), and the zone is
// built from them on its own thread, one short stage per turn of the event loop, so that the
// window goes on painting. The terrain is built as soon as its files are in, while the rest is
// still read. The synchronous form reads and builds the same inline.
class ZoneLoader : public QObject
{
    Q_OBJECT

public:
    enum Stage
    {
        Idle,
        ReadingArchives,
        BuildingTerrain,
        PlacingObjects,
        Characters
    };
    Q_ENUM(Stage)

    // Before each stage built on the zone's thread, so that a frame or two shows it; a load
    // whose files are all read in less than QUICK_LOAD_MS goes on without, as no one waits
    // for it.
    static const int STAGE_PAUSE_MS = 20;
    static const int QUICK_LOAD_MS = 100;

    // What the user is shown for a stage; empty for Idle.
    static QString stageText(Stage stage);

    explicit ZoneLoader(Zone *zone);
    // Workers still reading are told to stop and waited for.
    ~ZoneLoader() override;
    ZoneLoader(const ZoneLoader &) = delete;
    ZoneLoader &operator=(const ZoneLoader &) = delete;

    Stage stage() const { return m_stage; }
    bool isLoading() const { return m_stage != Idle; }
    // The record of the zone being loaded, while one is.
    const ZoneInfo &info() const { return m_info; }
    // How far the load has come, from 0 to 1.
    float progress() const;

    // Returns at once; the zone signals as the stages go. A load in progress is cancelled.
    void start(const QString &assetDir, const ZoneInfo &info, bool deriveValues);
    // Returns when the zone is loaded or has failed.
    bool run(const QString &assetDir, const ZoneInfo &info, bool deriveValues);
    // The load in progress stops: what it read is dropped and the zone signals nothing more
    // for it.
    void cancel();

signals:
    void stageChanged(ZoneLoader::Stage stage);

private:
    struct Job;

    // The parts of the reading, once the zone's archive is open: its own files (world file,
    // terrain, lights, sound triggers), the objects, with the archive their world file is in,
    // and the characters. Each stops at the first file the zone cannot do without, and as soon
    // as cancelled is set; false then.
    static bool readZoneFiles(ZoneFiles &files, Zone *zone, const std::atomic<bool> &cancelled,
                              std::atomic<int> &filesRead);
    static bool readObjects(ZoneFiles &files, Zone *zone, PackHost *host, PFSArchive *archive,
                            const std::atomic<bool> &cancelled, std::atomic<int> &filesRead);
    static bool readCharacters(ZoneFiles &files, PackHost *host, const std::atomic<bool> &cancelled,
                               std::atomic<int> &filesRead);
    // A job's reading on its first worker, which starts the others and waits for them.
    void readInBackground(Job &job, Zone *zone, PackHost *host);
    Job *findJob(quint64 id) const;
    void jobOpened(quint64 id);
    void jobZoneFilesRead(quint64 id);
    void jobFinished(quint64 id);
    // The archive is handed to the zone and the terrain is built next.
    void takeFiles(const std::shared_ptr<ZoneFiles> &files);
    void announceStage(Stage stage);
    void buildNextStage();
    void setStage(Stage stage);
    void joinWorkers();

    Zone *m_zone;
    Stage m_stage = Idle;
    ZoneInfo m_info;
    // Counts the loads started and cancelled, so that a stage can tell when a handler of the
    // zone's signals started another.
    quint64 m_loadNumber = 0;
    quint64 m_lastJobID = 0;
    // The job whose files the zone waits for; 0 while none.
    quint64 m_currentJob = 0;
    std::vector<std::unique_ptr<Job>> m_jobs;
    // One load's workers read at a time: a cancelled one finishes its file before the next
    // load begins.
    std::mutex m_readMutex;
    // The current load's files, from the moment the zone's own are read; the workers may still
    // be writing the objects' and the characters' parts, which are used only once complete.
    std::shared_ptr<ZoneFiles> m_files;
    bool m_filesComplete = false;
    // The terrain is built and the next stage waits for the rest of the files.
    bool m_waitingForFiles = false;
    QTimer *m_stageTimer;
    QElapsedTimer m_sinceStart;
};

#endif
