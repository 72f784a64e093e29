/*
 * Loads zones and shared archives the way the game code does, on an offscreen OpenGL context, and
 * writes a tab-separated verdict for each. run() sets up the context and one LocalZoneHost, loads
 * the shared archives, then loads, uploads, counts and unloads the zones one after another in that
 * same host. A load that fails is examined a second time by probing the files one by one, to turn
 * a plain failure into a reason. Every verdict passes through writeOutcome(), whose results
 * together decide the exit code. The load budget is shared state, reset before each load and each
 * diagnosis.
 */
#include "programs/tarvane-assets/ZoneCheck.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadBudget.h"
#include "core/stream/LoadMessages.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "game/actors/ZoneActors.h"
#include "game/core/LocalZoneHost.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "programs/tarvane-assets/AssetTool.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/RenderContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QThread>

#include <dlfcn.h>
#include <link.h>

namespace {

// The materials of an array that exist, and the images they decoded to: once uploaded, the
// layers those took in the array.
struct MaterialCount
{
    int materials = 0;
    int textures = 0;

    // Adds to the totals, so several arrays can be summed in one counter. Empty slots are skipped:
    // an array with a null and two materials of 1 and 4 images adds 2 materials and 5 textures.
    void add(const MaterialArray *array)
    {
        if (!array)
            return;
        for (const Material *material : array->materials()) {
            if (material) {
                materials++;
                textures += int(material->subTextureCount());
            }
        }
    }

    // Goes through the palettes of the pack's models; a model without a palette adds nothing.
    void add(const ObjectPack *pack)
    {
        for (const WLDMesh *mesh : pack->models()) {
            if (mesh->palette())
                add(mesh->palette()->array());
        }
    }

    QString columns() const
    {
        return QStringLiteral("materials %1\ttextures %2").arg(materials).arg(textures);
    }
};

// The GL driver is unloaded at exit with data still in use; kept loaded, a leak checker finds
// that data reachable instead of reporting the driver's own allocations as ours.
int keepDriverLoaded(struct dl_phdr_info *info, size_t, void *)
{
    // RTLD_NOLOAD makes the call touch only a library that is already in the process, and
    // RTLD_NODELETE pins it there. The handle is not needed. Returning 0 lets the walk go on to
    // the next library.
    const QByteArray name(info->dlpi_name);
    if (name.contains("/dri/"))
        dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

QString milliseconds(const QElapsedTimer &timer)
{
    return QStringLiteral("%1 ms").arg(timer.elapsed());
}

} // namespace

// The names are also keys: checkShared() picks the loader by comparing with two of them and treats
// the others as object archives. They are loaded in the order given here.
const QStringList &ZoneCheck::sharedArchives()
{
    static const QStringList names = {"global_chr.s3d", "gequip.s3d", "gequip5.s3d", "sky.s3d"};
    return names;
}

ZoneCheck::ZoneCheck(QIODevice *out, QIODevice *err) : ZoneCheck(CommandOutput(out, err)) {}

ZoneCheck::ZoneCheck(const CommandOutput &output) : m_output(output) {}

ZoneCheck::~ZoneCheck()
{
    // The host frees GL objects, so its context must be current.
    if (m_context && m_surface)
        m_context->makeCurrent(m_surface.get());
    m_host.reset();
    if (m_context)
        m_context->doneCurrent();
}

// A usage problem is handed back through usageProblem and not written, so the caller has to show
// it when the result is RESULT_USAGE; other failures are already on err. Both usage checks come
// before the OpenGL setup, so a mistyped directory is reported as such even where no display
// exists.
int ZoneCheck::run(const QStringList &operands, QString *usageProblem)
{
    if (operands.isEmpty()) {
        *usageProblem = QStringLiteral("'check' takes an asset directory and optionally zones");
        return AssetTool::RESULT_USAGE;
    }
    m_dir = operands.at(0);
    if (!QFileInfo(m_dir).isDir()) {
        *usageProblem = QStringLiteral("no such directory ") + CommandOutput::quoted(m_dir);
        return AssetTool::RESULT_USAGE;
    }
    const QStringList zones = zonesToCheck(operands.mid(1));
    QString error;
    if (!createContext(error))
        return m_output.fail(QStringLiteral("'check' needs OpenGL: ") + error);
    // Made only now, because the render context needs a current OpenGL context to initialise.
    m_host = std::make_unique<LocalZoneHost>();
    if (!m_host->renderContext()->init())
        return m_output.fail(CommandOutput::withDetail(
            QStringLiteral("'check' needs OpenGL: the renderer does not start"),
            m_host->renderContext()->errorMessage()));

    // Loaded first, as the viewer does, so that zones find the shared models.
    QVector<QPair<QString, Outcome>> shared;
    // An archive that is not in the directory is passed over without a line and without failing
    // the check. The outcomes are kept and written after those of the zones.
    for (const QString &name : sharedArchives()) {
        if (QFileInfo(QDir(m_dir).filePath(name)).isFile())
            shared.append(qMakePair(name, checkShared(name)));
    }

    bool allOk = true;
    for (int i = 0; i < zones.size(); i++) {
        showProgress(i, zones.size(), zones.at(i));
        // Stored before it is combined, so that a failure does not cut the following zones short:
        // each gets its line, and one failure is enough to turn the exit code.
        const bool ok = writeOutcome(zones.at(i), checkZone(zones.at(i)));
        allOk = allOk && ok;
    }
    showProgress(zones.size(), zones.size(), QString());
    for (const auto &entry : shared) {
        const bool ok = writeOutcome(entry.first, entry.second);
        allOk = allOk && ok;
    }
    // Only possible when no zones were named, since named ones are taken as they are. The shared
    // archives have had their lines by then, but a directory without a zone still counts as a
    // failure.
    if (zones.isEmpty())
        return m_output.fail(QStringLiteral("no zone of the catalogue has its archive in ") +
                             CommandOutput::quoted(m_dir));
    return allOk ? AssetTool::RESULT_OK : AssetTool::RESULT_FAILURE;
}

// Leaves the context current on success, which the renderer and all uploads rely on. The surface
// takes the format that the context really got, not the one asked for, as the two must be
// compatible.
bool ZoneCheck::createContext(QString &error)
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create()) {
        error = QStringLiteral("no OpenGL context can be created (without a display, run it under "
                               "xvfb-run)");
        return false;
    }
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get())) {
        error = QStringLiteral("the OpenGL context cannot be made current on an offscreen surface");
        return false;
    }
    // Comes after makeCurrent(), when the driver library has been loaded and can be found in the
    // walk.
    dl_iterate_phdr(keepDriverLoaded, nullptr);
    return true;
}

// Named zones are returned untested and in their order; one without an archive then gets a failed
// line with the reason. Without names, the catalogue is filtered by the archives present in m_dir,
// which must be set before. A short name that the catalogue holds twice is checked once, at its
// first place.
QStringList ZoneCheck::zonesToCheck(const QStringList &named) const
{
    if (!named.isEmpty())
        return named;
    QStringList zones;
    const QDir dir(m_dir);
    for (int i = 0; i < ZoneInfo::totalZones(); i++) {
        ZoneInfo info;
        if (info.findByIndex(i) && !zones.contains(info.shortName) &&
            QFileInfo(dir.filePath(info.shortName + QLatin1String(".s3d"))).isFile())
            zones.append(info.shortName);
    }
    return zones;
}

// The Zone belongs to the host and serves every check in turn, so each way out of this function
// unloads it; a return without that would leave this zone's data in place for the next. An outcome
// starts as failed and is marked ok only at the end, after load, upload and characters have all
// passed.
ZoneCheck::Outcome ZoneCheck::checkZone(const QString &name)
{
    Outcome outcome;
    Zone *zone = m_host->zone();
    QElapsedTimer timer;
    timer.start();
    bool loaded = false;
    bool uploaded = false;
    {
        LoadBudget::instance().reset();
        LoadMessages messages;
        loaded = zone->load(m_dir, name);
        if (loaded) {
            uploaded = finishUpload([zone] {
                // Both advance a step each time.
                const bool terrain = zone->terrain()->upload();
                const bool objects = zone->objects()->upload();
                return terrain && objects;
            });
        }
        // Read before any diagnosis starts, so that messages from probing the files again do not
        // count as warnings of the load.
        outcome.warnings = messages.lines();
    }
    // Covers load and upload together, but not the counting or a diagnosis.
    const qint64 elapsed = timer.elapsed();
    if (!loaded) {
        // When a second look finds every file sound, what the budget refused is the reason.
        const QString refused = LoadBudget::instance().firstRefusal();
        outcome.text = diagnoseZone(name);
        // The budget's refusal was read above because diagnoseZone() resets the budget. It
        // replaces the text only when the diagnosis found nothing: a missing or unreadable file is
        // the better reason and stays.
        if (outcome.text == genericFailure(name) && !refused.isEmpty())
            outcome.text = refused;
        zone->unload();
        return outcome;
    }
    if (!uploaded) {
        outcome.text = QStringLiteral("%1.s3d: the textures and meshes did not reach the GPU "
                                      "within %2 s")
                           .arg(name)
                           .arg(UPLOAD_TIMEOUT_MS / 1000);
        zone->unload();
        return outcome;
    }
    const QString characterArchive = name + QLatin1String("_chr.s3d");
    int characters = 0;
    for (const CharacterPack *pack : zone->actors()->characterPacks())
        characters += pack->models().size();
    // No character pack is a failure only when the archive for it exists. A zone without a
    // _chr.s3d file passes and shows \"characters 0\". The probe then tells whether the archive
    // itself is at fault or only the loading of its models.
    if (zone->actors()->characterPacks().isEmpty() &&
        QFileInfo(QDir(m_dir).filePath(characterArchive)).isFile()) {
        const QString problem = probeArchive(characterArchive, name + QLatin1String("_chr.wld"));
        outcome.text = problem.isEmpty()
                           ? characterArchive + QLatin1String(": the characters do not load")
                           : problem;
        zone->unload();
        return outcome;
    }

    // Sums the terrain's palette and the object pack; the characters' materials are not part of
    // these columns. Either source may be missing and then adds nothing.
    MaterialCount count;
    count.add(zone->terrain()->palette() ? zone->terrain()->palette()->array() : nullptr);
    if (zone->objects()->pack())
        count.add(zone->objects()->pack());
    outcome.ok = true;
    outcome.text = QStringLiteral("regions %1\tobjects %2\t%3\tcharacters %4\t%5 ms")
                       .arg(zone->terrain()->regionCount())
                       .arg(zone->objects()->objects().size())
                       .arg(count.columns())
                       .arg(characters)
                       .arg(elapsed);
    zone->unload();
    return outcome;
}

// Each branch fills columns only when its load, and its upload where it has one, succeeded; an
// empty text is therefore the sign of failure for all of them. What is loaded is not unloaded
// here, because the zones checked afterwards are to find it in the host.
ZoneCheck::Outcome ZoneCheck::checkShared(const QString &name)
{
    Outcome outcome;
    GamePacks *packs = m_host->packs();
    const QString path = QDir(m_dir).filePath(name);
    QElapsedTimer timer;
    timer.start();
    LoadBudget::instance().reset();
    LoadMessages messages;
    QString columns;
    if (name == QLatin1String("global_chr.s3d")) {
        if (const CharacterPack *pack = packs->loadCharacters(path, QString(), true))
            columns = QStringLiteral("characters %1").arg(pack->models().size());
    } else if (name == QLatin1String("sky.s3d")) {
        // The upload is tried only after a successful load; one that runs into the timeout leaves
        // columns empty, just as a failed load does.
        if (m_host->loadSky(m_dir) && finishUpload([this] { return m_host->sky()->upload(); })) {
            MaterialCount count;
            count.add(m_host->sky()->materials());
            columns =
                QStringLiteral("skies %1\t").arg(m_host->sky()->skies().size()) + count.columns();
        }
    } else if (ObjectPack *pack = packs->loadObjects(path)) {
        if (finishUpload([pack] { return pack->upload(); })) {
            MaterialCount count;
            count.add(pack);
            columns = QStringLiteral("models %1\t").arg(pack->models().size()) + count.columns();
        }
    }
    // Taken before the probe below, which may print messages of its own.
    const QString detail = messages.text();
    outcome.warnings = messages.lines();
    if (columns.isEmpty()) {
        // The main WLD file is expected under the archive's own name: gequip5.s3d is searched for
        // gequip5.wld.
        const QString wldName = QFileInfo(name).completeBaseName() + QLatin1String(".wld");
        const QString problem = probeArchive(name, wldName);
        outcome.text =
            problem.isEmpty()
                ? CommandOutput::withDetail(name + QLatin1String(": does not load"), detail)
                : problem;
        return outcome;
    }
    outcome.ok = true;
    outcome.text = columns + QLatin1Char('\t') + milliseconds(timer);
    return outcome;
}

// Calls step until it reports that it is done. The time is looked at only after a step that was
// not, so step runs at least once and a finished upload is never thrown away for being late. The
// limit applies between steps and does not interrupt one that takes long.
bool ZoneCheck::finishUpload(const std::function<bool()> &step)
{
    QElapsedTimer timer;
    timer.start();
    while (!step()) {
        if (timer.elapsed() > UPLOAD_TIMEOUT_MS)
            return false;
        // Fences only signal once the commands before them reach the driver.
        m_context->functions()->glFlush();
        QThread::msleep(1);
    }
    return true;
}

// Kept in one place because checkZone() compares the diagnosis with this exact text to learn that
// no specific reason was found.
QString ZoneCheck::genericFailure(const QString &name)
{
    return name + QLatin1String(".s3d: the zone does not load");
}

// Goes from the outside in and returns the first problem: the zone's archive and main WLD, then
// the number of trees and regions in it, then the two further WLD files of the same archive, then
// the object archive. The generic text comes back when all of them pass, which says that the
// reason lies elsewhere.
QString ZoneCheck::diagnoseZone(const QString &name) const
{
    // Looked at afresh, as a load of its own.
    LoadBudget::instance().reset();
    const QString archiveName = name + QLatin1String(".s3d");
    QString problem = probeArchive(archiveName, name + QLatin1String(".wld"));
    if (!problem.isEmpty())
        return problem;

    PFSArchive archive(QDir(m_dir).filePath(archiveName));
    std::unique_ptr<WLDData> wld(WLDData::fromArchive(&archive, name + QLatin1String(".wld")));
    // The probe has just read the same file, so this guards against a second read that ends
    // differently.
    if (!wld)
        return genericFailure(name);
    const int trees = wld->table()->byClass<RegionTreeFragment>().count();
    const int regions = wld->table()->byClass<RegionFragment>().count();
    // With no tree and 40 regions the text names both numbers, so the reader sees which of the two
    // conditions failed.
    if (trees != 1 || regions == 0)
        return QStringLiteral("%1: %2.wld has %3 region trees and %4 regions; a zone needs one "
                              "tree and at least one region")
            .arg(archiveName, name)
            .arg(trees)
            .arg(regions);
    for (const QString &wldName : {QStringLiteral("objects.wld"), QStringLiteral("lights.wld")}) {
        problem = probeArchive(archiveName, wldName);
        if (!problem.isEmpty())
            return problem;
    }
    problem = probeArchive(name + QLatin1String("_obj.s3d"), name + QLatin1String("_obj.wld"));
    if (!problem.isEmpty())
        return problem;
    return genericFailure(name);
}

// Returns the first obstacle on the way to the WLD file, or an empty text when it can be read: no
// file, no readable archive, no such entry, undecodable content. It opens the archive anew each
// time and does not touch the host, so the answer does not depend on what a zone load left behind.
QString ZoneCheck::probeArchive(const QString &fileName, const QString &wldName) const
{
    const QString path = QDir(m_dir).filePath(fileName);
    if (!QFileInfo(path).isFile())
        return fileName + QLatin1String(": no such file");
    QString detail;
    PFSArchive archive(path, &detail);
    if (!archive.isOpen())
        return CommandOutput::withDetail(fileName + QLatin1String(": cannot open the archive"),
                                         detail);
    if (!archive.files().contains(wldName))
        return fileName + QLatin1String(": holds no ") + wldName;
    std::unique_ptr<WLDData> wld(WLDData::fromArchive(&archive, wldName, &detail));
    if (!wld)
        return CommandOutput::withDetail(
            fileName + QLatin1String(": ") + wldName + QLatin1String(" cannot be read"), detail);
    return QString();
}

// With a single zone there is no progress to show. The index counts from 0 and the text from 1, so
// index 0 of 3 reads \"checking 1 of 3\"; an index equal to the count ends the display.
void ZoneCheck::showProgress(int index, int count, const QString &name)
{
    if (count < 2)
        return;
    // Cleared at the end.
    m_output.showStatus(
        index < count ? QStringLiteral("checking %1 of %2: %3").arg(index + 1).arg(count).arg(name)
                      : QString());
}

// Returns whether the entry counts as passed, which is not the same as outcome.ok: in strict mode
// warnings turn a good load into a failure. An entry with two warnings gives two \"warning\" lines
// and then one verdict, \"ok, 2 warnings\" with the columns. A failed entry gets a single line,
// and its warnings are not written.
bool ZoneCheck::writeOutcome(const QString &name, Outcome outcome)
{
    // A zone that failed says why on its own line; what else was printed went to standard
    // error as it came.
    if (!outcome.ok) {
        m_output.write(name + QLatin1String("\tfailed\t") + outcome.text + QLatin1Char('\n'));
        return false;
    }
    for (const QString &warning : qAsConst(outcome.warnings))
        m_output.write(name + QLatin1String("\twarning\t") + warning + QLatin1Char('\n'));
    const int count = outcome.warnings.size();
    if (count == 0) {
        m_output.write(name + QLatin1String("\tok\t") + outcome.text + QLatin1Char('\n'));
        return true;
    }
    const QString warnings =
        count == 1 ? QStringLiteral("1 warning") : QStringLiteral("%1 warnings").arg(count);
    // The strict verdict names the number of warnings in place of the columns, as the warnings
    // themselves already stand in the lines above it.
    if (m_strict) {
        m_output.write(name + QLatin1String("\tfailed\t") + warnings +
                       QLatin1String(" (strict)\n"));
        return false;
    }
    m_output.write(name + QLatin1String("\tok, ") + warnings + QLatin1Char('\t') + outcome.text +
                   QLatin1Char('\n'));
    return true;
}
