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

#include <QTimer>

#include <algorithm>
#include <thread>

namespace {

// The files read after the archive is opened: the main world file, the terrain made from it,
// the objects, the lights, the characters and the sound triggers.
const int FILES_TO_READ = 6;
// Stages after the reading; the reading counts as much as all of them.
const int STAGES_TO_BUILD = 3;

} // namespace

struct ZoneLoader::Job
{
    quint64 id = 0;
    std::unique_ptr<ZoneFiles> files;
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
        for (const std::unique_ptr<Job> &job : m_jobs) {
            if (job->id == m_currentJob)
                return 0.5f * float(job->filesRead.load()) / float(FILES_TO_READ);
        }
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
    job->files = std::make_unique<ZoneFiles>();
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
            if (!worker->cancelled.load()) {
                LoadBudget::instance().reset();
                const quint64 id = worker->id;
                read(*worker->files, zone, host, worker->cancelled, worker->filesRead, [this, id] {
                    QMetaObject::invokeMethod(
                        this, [this, id] { jobOpened(id); }, Qt::QueuedConnection);
                });
            }
        }
        const quint64 id = worker->id;
        QMetaObject::invokeMethod(
            this, [this, id] { jobFinished(id); }, Qt::QueuedConnection);
    });
    m_jobs.push_back(std::move(job));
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
    bool opened = false;
    read(files, m_zone, m_zone->host(), never, filesRead, [&opened] { opened = true; });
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
    setStage(Idle);
}

void ZoneLoader::read(ZoneFiles &files, Zone *zone, PackHost *host,
                      const std::atomic<bool> &cancelled, std::atomic<int> &filesRead,
                      const std::function<void()> &opened)
{
    const QString &dir = files.assetDir;
    const QString &name = files.info.shortName;
    files.archive = new PFSArchive(QString("%1/%2.s3d").arg(dir, name));
    if (!files.archive->isOpen())
        return;
    opened();
    const auto next = [&] {
        filesRead++;
        return !cancelled.load();
    };
    files.wld = WLDData::fromArchive(files.archive, QString("%1.wld").arg(name));
    if (!next())
        return;
    files.terrain = ZoneTerrain::parse(zone, files.archive, files.wld);
    if (!next() || !files.terrain)
        return;
    files.objects = ZoneObjects::parse(zone, host, dir, name, files.archive);
    if (!next() || !files.objects)
        return;
    files.lights = WLDData::fromArchive(files.archive, "lights.wld");
    if (!next() || !files.lights)
        return;
    files.characters = ZoneActors::readCharacters(host, QString("%1/%2_chr.s3d").arg(dir, name),
                                                  QString("%1_chr.wld").arg(name));
    if (!next())
        return;
    SoundTrigger::fromFile(files.soundTriggers, QString("%1/%2_sounds.eff").arg(dir, name));
    next();
}

void ZoneLoader::jobOpened(quint64 id)
{
    if (id == m_currentJob)
        m_zone->beginLoading();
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
    m_files = std::move(job->files);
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
    // Shown for a frame or two before it is built.
    if (m_loadNumber == number)
        m_stageTimer->start(m_sinceStart.elapsed() < QUICK_LOAD_MS ? 0 : STAGE_PAUSE_MS);
}

void ZoneLoader::buildNextStage()
{
    const Stage stage = m_stage;
    if (!m_files)
        return;
    const quint64 number = m_loadNumber;
    // Kept here while the zone's handlers run: one of them may cancel this load.
    std::unique_ptr<ZoneFiles> files = std::move(m_files);
    const bool built = m_zone->buildStage(stage, *files);
    if (m_loadNumber != number)
        return;
    if (!built || stage == Characters) {
        setStage(Idle);
        return;
    }
    m_files = std::move(files);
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
