#include "programs/tarvane-assets/AssetTool.h"

#include "core/cli/CommandLine.h"
#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadBudget.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "export/ExportFile.h"
#include "programs/tarvane-assets/ArchiveExtractor.h"
#include "programs/tarvane-assets/ExportCommands.h"
#include "programs/tarvane-assets/FragmentSummary.h"
#include "programs/tarvane-assets/StderrCapture.h"
#include "programs/tarvane-assets/ZoneCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <memory>

namespace {

const char PROGRAM[] = "tarvane-assets";

const char HELP[] = "Usage: tarvane-assets COMMAND ARGUMENTS\n"
                    "Inspects asset archives (.s3d) and world files (.wld).\n"
                    "\n"
                    "Commands:\n"
                    "  list ARCHIVE\n"
                    "      One line per name of the archive's name list, in stored order: the\n"
                    "      uncompressed size, a tab, the name. A name without data shows \"-\".\n"
                    "  extract ARCHIVE NAME [-o FILE]\n"
                    "      Writes the exact uncompressed bytes of the named file to FILE, or to\n"
                    "      standard output.\n"
                    "  wld SOURCE [--fragments]\n"
                    "      SOURCE is a .wld file or ARCHIVE:NAME. Prints \"fragments: N\", then\n"
                    "      one line per kind present: 0xKK, a tab, the class, a tab, the count.\n"
                    "      Fragments of kind 64 or more are not loaded; when there are any, a\n"
                    "      line \"-<TAB>(kind 64 or more)<TAB>count\" follows.\n"
                    "      With --fragments, one line per fragment follows: ID, a tab, 0xKK, a\n"
                    "      tab, the name (empty without one) and, for fragments of a class of\n"
                    "      their own, a tab and a summary of their content. A fragment that was\n"
                    "      not loaded shows \"-\" for its kind, an empty name and the summary\n"
                    "      \"skipped: kind 64 or more\".\n"
                    "  extract-all ARCHIVE DIR\n"
                    "      Writes every file of the archive below DIR. A name that would land\n"
                    "      outside DIR (absolute, \"..\", a drive or a device name) is refused\n"
                    "      with a message and the others go on; the exit code is then 1.\n"
                    "  check DIR [ZONE...] [--strict]\n"
                    "      Loads each zone of the asset directory as the zone viewer does, and\n"
                    "      its textures and meshes into an offscreen OpenGL context (without a\n"
                    "      display, run it under xvfb-run). One line per zone the catalogue lists\n"
                    "      whose archive is in DIR, in catalogue order, or per ZONE named:\n"
                    "        SHORT<TAB>ok<TAB>regions R<TAB>objects O<TAB>materials M<TAB>\n"
                    "          textures T<TAB>characters C<TAB>MS ms\n"
                    "        SHORT<TAB>failed<TAB>the file and what is wrong with it\n"
                    "      (MS: the zone's load and upload time in milliseconds). A texture,\n"
                    "      model or file that does not load while the zone does gets a line\n"
                    "        SHORT<TAB>warning<TAB>the file and what is wrong with it\n"
                    "      before the zone's, whose \"ok\" then reads \"ok, N warnings\";\n"
                    "      with --strict such a zone fails. Messages of the loaders go to\n"
                    "      standard error as they come,\n"
                    "      then one such line per shared archive found (global_chr.s3d,\n"
                    "      gequip.s3d, gequip5.s3d, sky.s3d). Exits with 0 when all are ok, 1\n"
                    "      when any failed. With more than one zone, a progress line shows on\n"
                    "      standard error when it is a terminal.\n"
                    "  --memory-limit SIZE\n"
                    "      With any command: the most one load (a zone, an archive) may\n"
                    "      allocate for what the files describe, in bytes or with K, M or G\n"
                    "      (default 1G). A file asking for more fails with a line naming it,\n"
                    "      the part and the size.\n"
                    "  --help\n"
                    "      Shows this text.\n"
                    "  --version\n"
                    "      Shows the program's version.\n"
                    "\n"
                    "Control characters and backslashes in names print as \\xNN and \\\\.\n"
                    "Failures print one line to standard error and exit with a non-zero code.\n";

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Names come from the files: keep each on one line and its tabs out of the
// columns.
QString printable(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('\\')) {
            text += QLatin1String("\\\\");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    return text;
}

QString kindText(unsigned int kind)
{
    return QStringLiteral("0x%1").arg(kind, 2, 16, QLatin1Char('0'));
}

QString withDetail(const QString &problem, const QString &detail)
{
    return detail.isEmpty() ? problem : problem + QLatin1String(": ") + detail;
}

// What stands at a path where a file of this kind was expected.
QString missingFile(const QString &path, const QString &kind)
{
    if (QFileInfo(path).isDir())
        return quoted(path) + QLatin1String(" is a directory, not ") + kind;
    return QStringLiteral("no such file ") + quoted(path);
}

// By its magic, whatever its name.
bool isArchive(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(8);
    return header.size() == 8 && header.mid(4) == QByteArrayLiteral("PFS ");
}

} // namespace

AssetTool::AssetTool(QIODevice *out, QIODevice *err) : m_out(out), m_err(err) {}

int AssetTool::run(const QStringList &given)
{
    // Options of every command, the export commands' too.
    QStringList arguments;
    bool strict = false;
    for (int i = 0; i < given.size(); ++i) {
        const QString &argument = given.at(i);
        if (argument == QLatin1String("--memory-limit")) {
            quint64 bytes = 0;
            if (i + 1 >= given.size() || !LoadBudget::parseSize(given.at(i + 1), &bytes)) {
                return usage(
                    QStringLiteral("option '--memory-limit' needs a size such as 512M or 2G"));
            }
            LoadBudget::instance().setLimit(bytes);
            ++i;
        } else if (argument == QLatin1String("--strict")) {
            strict = true;
        } else {
            arguments.append(argument);
        }
    }
    const bool checking = !arguments.isEmpty() && arguments.first() == QLatin1String("check");
    if (strict && !checking) {
        return usage(QStringLiteral("option '--strict' belongs to the command 'check'"));
    }
    if (!arguments.isEmpty() && ExportCommands::handles(arguments.first()))
        return ExportCommands(m_out, m_err).run(arguments);
    QStringList operands;
    QString outputPath;
    bool hasOutput = false;
    bool listFragments = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return help();
        }
        if (argument == QLatin1String("--version")) {
            write(QLatin1String(PROGRAM) + QLatin1Char(' ') + CommandLine::version() +
                  QLatin1Char('\n'));
            return RESULT_OK;
        }
        if (argument == QLatin1String("-o")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                return usage(QStringLiteral("option '-o' needs a file name"));
            }
            outputPath = arguments.at(++i);
            hasOutput = true;
        } else if (argument == QLatin1String("--fragments")) {
            listFragments = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return usage(QStringLiteral("unknown option ") + quoted(argument));
        } else {
            operands.append(argument);
        }
    }
    if (operands.isEmpty()) {
        return usage(QStringLiteral("no command given"));
    }
    const QString command = operands.takeFirst();
    if (command != QLatin1String("extract") && hasOutput) {
        return usage(QStringLiteral("option '-o' belongs to the command 'extract'"));
    }
    if (command != QLatin1String("wld") && listFragments) {
        return usage(QStringLiteral("option '--fragments' belongs to the command 'wld'"));
    }
    if (command == QLatin1String("list")) {
        return list(operands);
    }
    if (command == QLatin1String("extract")) {
        return extract(operands, outputPath);
    }
    if (command == QLatin1String("wld")) {
        return wld(operands, listFragments);
    }
    if (command == QLatin1String("extract-all")) {
        return extractAll(operands);
    }
    if (command == QLatin1String("check")) {
        QString problem;
        ZoneCheck zoneCheck(m_out, m_err);
        zoneCheck.setStrict(strict);
        const int result = zoneCheck.run(operands, &problem);
        return result == RESULT_USAGE ? usage(problem) : result;
    }
    return usage(QStringLiteral("unknown command ") + quoted(command));
}

int AssetTool::list(const QStringList &operands)
{
    if (operands.size() != 1) {
        return usage(QStringLiteral("'list' takes one archive"));
    }
    std::unique_ptr<PFSArchive> archive(openArchive(operands.at(0)));
    if (!archive) {
        return RESULT_FAILURE;
    }
    for (const QString &name : archive->files()) {
        PFSEntry entry;
        const QString size =
            archive->findEntry(name, &entry) ? QString::number(entry.size) : QStringLiteral("-");
        write(size + QLatin1Char('\t') + printable(name) + QLatin1Char('\n'));
    }
    return RESULT_OK;
}

int AssetTool::extract(const QStringList &operands, const QString &outputPath)
{
    if (operands.size() != 2) {
        return usage(QStringLiteral("'extract' takes an archive and a name"));
    }
    const QString &archivePath = operands.at(0);
    const QString &name = operands.at(1);
    std::unique_ptr<PFSArchive> archive(openArchive(archivePath));
    if (!archive) {
        return RESULT_FAILURE;
    }
    if (!archive->files().contains(name)) {
        return fail(quoted(name) + QLatin1String(" is not in the archive ") + quoted(archivePath));
    }
    if (!archive->findEntry(name, nullptr)) {
        return fail(quoted(name) + QLatin1String(" is listed but has no contents in the archive ") +
                    quoted(archivePath));
    }
    const QByteArray data = archive->unpackFile(name);
    if (outputPath.isEmpty()) {
        if (m_out->write(data) != data.size()) {
            return fail(QStringLiteral("cannot write to standard output"));
        }
        return RESULT_OK;
    }
    QString error;
    if (!ExportFile::write(outputPath, data, error)) {
        return fail(error);
    }
    return RESULT_OK;
}

int AssetTool::wld(const QStringList &operands, bool listFragments)
{
    if (operands.size() != 1) {
        return usage(QStringLiteral("'wld' takes one source"));
    }
    std::unique_ptr<WLDData> data(loadWld(operands.at(0)));
    if (!data) {
        return RESULT_FAILURE;
    }
    const QList<WLDFragment *> &fragments = data->fragments();
    const WLDFragmentTable *table = data->table();
    write(QStringLiteral("fragments: %1\n").arg(fragments.size()));
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        const unsigned int count = table->count(kind);
        if (count > 0) {
            write(kindText(kind) + QLatin1Char('\t') +
                  QLatin1String(WLDFragmentTable::className(kind)) + QLatin1Char('\t') +
                  QString::number(count) + QLatin1Char('\n'));
        }
    }
    const int skipped = fragments.count(nullptr);
    if (skipped > 0) {
        write(QStringLiteral("-\t(kind 64 or more)\t%1\n").arg(skipped));
    }
    if (!listFragments) {
        return RESULT_OK;
    }
    for (int id = 0; id < fragments.size(); ++id) {
        const WLDFragment *fragment = fragments.at(id);
        QString line = QString::number(id) + QLatin1Char('\t');
        if (!fragment) {
            line += QLatin1String("-\t\tskipped: kind 64 or more");
        } else {
            line += kindText(fragment->kind()) + QLatin1Char('\t') + printable(fragment->name());
            const bool typed =
                qstrcmp(WLDFragmentTable::className(fragment->kind()), "WLDFragment") != 0;
            const QString summary = typed ? fragmentSummary(fragment) : QString();
            if (!summary.isEmpty()) {
                line += QLatin1Char('\t') + summary;
            }
        }
        write(line + QLatin1Char('\n'));
    }
    return RESULT_OK;
}

int AssetTool::extractAll(const QStringList &operands)
{
    if (operands.size() != 2) {
        return usage(QStringLiteral("'extract-all' takes an archive and a folder"));
    }
    std::unique_ptr<PFSArchive> archive(openArchive(operands.at(0)));
    if (!archive) {
        return RESULT_FAILURE;
    }
    ArchiveExtractor extractor(archive.get());
    const bool complete = extractor.extractAll(operands.at(1));
    for (const QString &problem : extractor.problems()) {
        report(printable(problem));
    }
    return complete ? RESULT_OK : RESULT_FAILURE;
}

int AssetTool::help()
{
    write(QLatin1String(HELP));
    write(ExportCommands::helpText());
    return RESULT_OK;
}

PFSArchive *AssetTool::openArchive(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        fail(missingFile(path, QStringLiteral("an archive")));
        return nullptr;
    }
    StderrCapture capture;
    std::unique_ptr<PFSArchive> archive(new PFSArchive(path));
    const QString detail = capture.finish();
    if (!archive->isOpen()) {
        fail(withDetail(QStringLiteral("cannot open the archive ") + quoted(path), detail));
        return nullptr;
    }
    return archive.release();
}

WLDData *AssetTool::loadWld(const QString &source)
{
    if (QFileInfo(source).isFile() && isArchive(source)) {
        fail(quoted(source) +
             QLatin1String(" is an archive: wld needs ARCHIVE:NAME, with a name "
                           "that 'tarvane-assets list ") +
             source + QLatin1String("' shows"));
        return nullptr;
    }
    if (QFileInfo(source).isFile()) {
        StderrCapture capture;
        WLDData *data = WLDData::fromFile(source);
        const QString detail = capture.finish();
        if (!data) {
            fail(
                withDetail(QStringLiteral("cannot load the world file ") + quoted(source), detail));
        }
        return data;
    }
    const int colon = source.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        fail(missingFile(source, QStringLiteral("a world file")));
        return nullptr;
    }
    const QString archivePath = source.left(colon);
    const QString name = source.mid(colon + 1);
    std::unique_ptr<PFSArchive> archive(openArchive(archivePath));
    if (!archive) {
        return nullptr;
    }
    if (!archive->files().contains(name)) {
        fail(quoted(name) + QLatin1String(" is not in the archive ") + quoted(archivePath));
        return nullptr;
    }
    StderrCapture capture;
    WLDData *data = WLDData::fromArchive(archive.get(), name);
    const QString detail = capture.finish();
    if (!data) {
        fail(withDetail(QStringLiteral("cannot load the world file ") + quoted(source), detail));
    }
    return data;
}

int AssetTool::usage(const QString &problem)
{
    report(problem + QLatin1String(" (see 'tarvane-assets --help')"));
    return RESULT_USAGE;
}

int AssetTool::fail(const QString &problem)
{
    report(problem);
    return RESULT_FAILURE;
}

void AssetTool::report(const QString &problem)
{
    m_err->write(
        (QLatin1String(PROGRAM) + QLatin1String(": ") + problem + QLatin1Char('\n')).toUtf8());
}

void AssetTool::write(const QString &text)
{
    m_out->write(text.toUtf8());
}
