#include "game/zone/ZoneLoader.h"

#include "core/pfs/PFSArchive.h"
#include "core/sound/SoundTrigger.h"
#include "core/stream/LoadBudget.h"
#include "core/wld/WLDData.h"
#include "game/actors/ZoneActors.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/CharacterPack.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"
#include "game/zone/ZoneTerrain.h"
#include "render/UploadState.h"

#include <QTimer>

#include <algorithm>
#include <thread>

namespace {

// The files read after the archive is opened: the main world file, the terrain made from it,
// the objects, the lights, the characters and the sound triggers.
const int FILES_TO_READ = 6;
// Stages after the reading; the reading counts as much as all of them.
const int STAGES_TO_BUILD = 3;
// The objects and the characters, read beside the zone's own files.
const int OTHER_PARTS = 2;

// A core stays for the zone's thread, which builds and paints meanwhile.
int workerCount()
{
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 1 + OTHER_PARTS);
}

QString zoneArchivePath(const ZoneFiles &files)
{
    return QString("%1/%2.s3d").arg(files.assetDir, files.info.shortName);
}

} // namespace

struct ZoneLoader::Job
{
    quint64 id = 0;
    // Written by the workers, each its own members; the zone's thread takes the zone's part
    // once told it is read, and the rest once every worker has been joined.
    std::shared_ptr<ZoneFiles> files;
    std::atomic<bool> cancelled{false};
    std::atomic<int> filesRead{0};
    std::thread thread;
};

ZoneFiles::~ZoneFiles()
{
    // The parsed parts point into the world files and the archive.
    delete terrain;
    delete objects;
    delete characters;
    qDeleteAll(soundTriggers);
    delete lights;
    delete wld;
    delete archive;
}

QString ZoneLoader::stageText(Stage stage)
{
    switch (stage) {
    case ReadingArchives:
        return QStringLiteral("Reading archives");
    case BuildingTerrain:
        return QStringLiteral("Building terrain");
    case PlacingObjects:
        return QStringLiteral("Placing objects");
    case Characters:
        return QStringLiteral("Characters");
    case Idle:
        break;
    }
    return QString();
}

ZoneLoader::ZoneLoader(Zone *zone) : m_zone(zone), m_stageTimer(new QTimer(this))
{
    m_stageTimer->setSingleShot(true);
    connect(m_stageTimer, &QTimer::timeout, this, &ZoneLoader::buildNextStage);
}

ZoneLoader::~ZoneLoader()
{
    joinWorkers();
}

float ZoneLoader::progress() const
{
    const float share = 1.0f / float(STAGES_TO_BUILD * 2);
    switch (m_stage) {
    case Idle:
        break;
    case ReadingArchives:
        if (const Job *job = findJob(m_currentJob))
            return 0.5f * float(job->filesRead.load()) / float(FILES_TO_READ);
        return 0.5f;
    case BuildingTerrain:
    case PlacingObjects:
    case Characters:
        return 0.5f + share * float(m_stage - BuildingTerrain);
    }
    return 0.0f;
}

void ZoneLoader::start(const QString &assetDir, const ZoneInfo &info, bool deriveValues)
{
    cancel();
    m_info = info;
    auto job = std::make_unique<Job>();
    job->id = ++m_lastJobID;
    job->files = std::make_shared<ZoneFiles>();
    job->files->assetDir = assetDir;
    job->files->info = info;
    job->files->deriveValues = deriveValues;
    m_currentJob = job->id;
    m_sinceStart.start();
    setStage(ReadingArchives);

    Job *worker = job.get();
    Zone *zone = m_zone;
    PackHost *host = m_zone->host();
    job->thread = std::thread([this, worker, zone, host] {
        {
            const std::lock_guard<std::mutex> lock(m_readMutex);
            if (!worker->cancelled.load())
                readInBackground(*worker, zone, host);
        }
        const quint64 id = worker->id;
        QMetaObject::invokeMethod(
            this, [this, id] { jobFinished(id); }, Qt::QueuedConnection);
    });
    m_jobs.push_back(std::move(job));
}

void ZoneLoader::readInBackground(Job &job, Zone *zone, PackHost *host)
{
    LoadBudget::instance().reset();
    ZoneFiles &files = *job.files;
    files.archive = new PFSArchive(zoneArchivePath(files));
    if (!files.archive->isOpen())
        return;
    const quint64 id = job.id;
    QMetaObject::invokeMethod(
        this, [this, id] { jobOpened(id); }, Qt::QueuedConnection);

    std::atomic<int> nextPart{0};
    const auto readOtherParts = [&] {
        for (int part = nextPart++; part < OTHER_PARTS && !job.cancelled.load();
             part = nextPart++) {
            if (part == 0) {
                // An archive reads one file at a time: the objects' world file comes from an
                // opening of the zone's archive of their own.
                PFSArchive archive(zoneArchivePath(files));
                readObjects(files, zone, host, &archive, job.cancelled, job.filesRead);
            } else {
                readCharacters(files, host, job.cancelled, job.filesRead);
            }
            returnFreedMemory();
        }
    };
    std::vector<std::thread> others;
    for (int i = 1; i < workerCount(); i++)
        others.emplace_back(readOtherParts);
    readZoneFiles(files, zone, job.cancelled, job.filesRead);
    // What parsing freed on this thread's heap would otherwise stay resident until the end of
    // the load, under the GPU's copies of what it built.
    returnFreedMemory();
    // From here on the zone's thread owns the archive and the zone's own files.
    QMetaObject::invokeMethod(
        this, [this, id] { jobZoneFilesRead(id); }, Qt::QueuedConnection);
    readOtherParts();
    for (std::thread &other : others)
        other.join();
}

bool ZoneLoader::run(const QString &assetDir, const ZoneInfo &info, bool deriveValues)
{
    cancel();
    // Nothing reads beside this load, so that the budget is its own.
    joinWorkers();
    const quint64 number = m_loadNumber;
    m_info = info;
    ZoneFiles files;
    files.assetDir = assetDir;
    files.info = info;
    files.deriveValues = deriveValues;
    std::atomic<bool> never{false};
    std::atomic<int> filesRead{0};
    LoadBudget::instance().reset();
    setStage(ReadingArchives);
    files.archive = new PFSArchive(zoneArchivePath(files));
    const bool opened = files.archive->isOpen();
    if (opened && readZoneFiles(files, m_zone, never, filesRead) &&
        readObjects(files, m_zone, m_zone->host(), files.archive, never, filesRead))
        readCharacters(files, m_zone->host(), never, filesRead);
    // The zone's signals come on this thread, outside the reading.
    if (opened)
        m_zone->beginLoading();
    if (m_loadNumber != number)
        return false;
    if (!m_zone->takeArchive(files)) {
        if (m_loadNumber == number)
            setStage(Idle);
        return false;
    }
    for (Stage stage : {BuildingTerrain, PlacingObjects, Characters}) {
        setStage(stage);
        if (m_loadNumber != number)
            return false;
        const bool built = m_zone->buildStage(stage, files);
        if (m_loadNumber != number)
            return built && stage == Characters;
        if (!built) {
            setStage(Idle);
            return false;
        }
    }
    setStage(Idle);
    return true;
}

void ZoneLoader::cancel()
{
    m_loadNumber++;
    for (const std::unique_ptr<Job> &job : m_jobs)
        job->cancelled.store(true);
    m_currentJob = 0;
    m_stageTimer->stop();
    m_files.reset();
    m_filesComplete = false;
    m_waitingForFiles = false;
    setStage(Idle);
}

bool ZoneLoader::readZoneFiles(ZoneFiles &files, Zone *zone, const std::atomic<bool> &cancelled,
                               std::atomic<int> &filesRead)
{
    const QString &dir = files.assetDir;
    const QString &name = files.info.shortName;
    const auto next = [&] {
        filesRead++;
        return !cancelled.load();
    };
    files.wld = WLDData::fromArchive(files.archive, QString("%1.wld").arg(name));
    if (!next())
        return false;
    files.terrain = ZoneTerrain::parse(zone, files.archive, files.wld);
    if (!next() || !files.terrain)
        return false;
    files.lights = WLDData::fromArchive(files.archive, "lights.wld");
    if (!next() || !files.lights)
        return false;
    SoundTrigger::fromFile(files.soundTriggers, QString("%1/%2_sounds.eff").arg(dir, name));
    return next();
}

bool ZoneLoader::readObjects(ZoneFiles &files, Zone *zone, PackHost *host, PFSArchive *archive,
                             const std::atomic<bool> &cancelled, std::atomic<int> &filesRead)
{
    files.objects = ZoneObjects::parse(zone, host, files.assetDir, files.info.shortName, archive);
    filesRead++;
    return !cancelled.load() && files.objects;
}

bool ZoneLoader::readCharacters(ZoneFiles &files, PackHost *host,
                                const std::atomic<bool> &cancelled, std::atomic<int> &filesRead)
{
    const QString &name = files.info.shortName;
    files.characters = ZoneActors::readCharacters(
        host, QString("%1/%2_chr.s3d").arg(files.assetDir, name), QString("%1_chr.wld").arg(name));
    filesRead++;
    return !cancelled.load();
}

ZoneLoader::Job *ZoneLoader::findJob(quint64 id) const
{
    for (const std::unique_ptr<Job> &job : m_jobs) {
        if (job->id == id)
            return job.get();
    }
    return nullptr;
}

void ZoneLoader::jobOpened(quint64 id)
{
    if (id == m_currentJob)
        m_zone->beginLoading();
}

void ZoneLoader::jobZoneFilesRead(quint64 id)
{
    if (id != m_currentJob)
        return;
    if (Job *job = findJob(id))
        takeFiles(job->files);
}

void ZoneLoader::jobFinished(quint64 id)
{
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                           [id](const std::unique_ptr<Job> &job) { return job->id == id; });
    if (it == m_jobs.end())
        return;
    std::unique_ptr<Job> job = std::move(*it);
    m_jobs.erase(it);
    job->thread.join();
    if (id != m_currentJob)
        return;
    m_currentJob = 0;
    m_filesComplete = true;
    // Without its archive open the zone's files were never handed over.
    if (!m_files) {
        takeFiles(job->files);
        return;
    }
    if (m_waitingForFiles) {
        m_waitingForFiles = false;
        announceStage(PlacingObjects);
    }
}

void ZoneLoader::takeFiles(const std::shared_ptr<ZoneFiles> &files)
{
    m_files = files;
    const quint64 number = m_loadNumber;
    if (!m_zone->takeArchive(*m_files)) {
        if (m_loadNumber == number)
            cancel();
        return;
    }
    announceStage(BuildingTerrain);
}

void ZoneLoader::announceStage(Stage stage)
{
    const quint64 number = m_loadNumber;
    setStage(stage);
    // Shown for a frame or two before it is built. Whether the load is quick is known only
    // once every file is in: the terrain may be built while the rest is still read.
    if (m_loadNumber == number)
        m_stageTimer->start(
            m_filesComplete && m_sinceStart.elapsed() < QUICK_LOAD_MS ? 0 : STAGE_PAUSE_MS);
}

void ZoneLoader::buildNextStage()
{
    const Stage stage = m_stage;
    if (!m_files)
        return;
    const quint64 number = m_loadNumber;
    // Kept here while the zone's handlers run: one of them may cancel this load.
    const std::shared_ptr<ZoneFiles> files = m_files;
    const bool built = m_zone->buildStage(stage, *files);
    if (m_loadNumber != number)
        return;
    if (!built || stage == Characters) {
        // Workers still reading for a zone that failed have nothing left to read for.
        cancel();
        return;
    }
    if (!m_filesComplete) {
        m_waitingForFiles = true;
        return;
    }
    announceStage(Stage(stage + 1));
}

void ZoneLoader::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    emit stageChanged(stage);
}

void ZoneLoader::joinWorkers()
{
    for (const std::unique_ptr<Job> &job : m_jobs) {
        job->cancelled.store(true);
        if (job->thread.joinable())
            job->thread.join();
    }
    // Their files are deleted here, on the zone's thread.
    m_jobs.clear();
}
