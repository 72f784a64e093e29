#include "programs/tarvane-assets/AssetTool.h"

#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadBudget.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "export/ExportFile.h"
#include "programs/tarvane-assets/ArchiveExtractor.h"
#include "programs/tarvane-assets/ExportCommands.h"
#include "programs/tarvane-assets/FragmentSummary.h"
#include "programs/tarvane-assets/ZoneCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <memory>

namespace {

const char HELP_START[] = "Usage: tarvane-assets COMMAND ARGUMENTS\n"
                          "Inspects asset archives (.s3d) and world files (.wld).\n"
                          "\n"
                          "Commands:\n";

const char LIST_HELP[] =
    "      One line per name of the archive's name list, in stored order: the\n"
    "      uncompressed size, a tab, the name. A name without data shows \"-\".\n";

const char EXTRACT_HELP[] =
    "      Writes the exact uncompressed bytes of the named file to FILE, or to\n"
    "      standard output.\n";

const char WLD_HELP[] =
    "      SOURCE is a .wld file or ARCHIVE:NAME. Prints \"fragments: N\", then\n"
    "      one line per kind present: 0xKK, a tab, the class, a tab, the count.\n"
    "      Fragments of kind 64 or more are not loaded; when there are any, a\n"
    "      line \"-<TAB>(kind 64 or more)<TAB>count\" follows.\n"
    "      With --fragments, one line per fragment follows: ID, a tab, 0xKK, a\n"
    "      tab, the name (empty without one) and, for fragments of a class of\n"
    "      their own, a tab and a summary of their content. A fragment that was\n"
    "      not loaded shows \"-\" for its kind, an empty name and the summary\n"
    "      \"skipped: kind 64 or more\".\n";

const char EXTRACT_ALL_HELP[] =
    "      Writes every file of the archive below DIR. A name that would land\n"
    "      outside DIR (absolute, \"..\", a drive or a device name) is refused\n"
    "      with a message and the others go on; the exit code is then 1.\n";

const char CHECK_HELP[] =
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
    "      standard error when it is a terminal.\n";

const char HELP_END[] =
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

const char MEMORY_LIMIT[] = "memory-limit";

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
            // Two digits, padded with a zero: a tab becomes \x09. Because a real backslash is
            // doubled above, a name that literally contains \x09 prints as \\x09 and stays
            // distinct.
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    return text;
}

// Pads to two digits, so kind 5 gives 0x05 and kind 54 gives 0x36.
QString kindText(unsigned int kind)
{
    return QStringLiteral("0x%1").arg(kind, 2, 16, QLatin1Char('0'));
}

// What stands at a path where a file of this kind was expected.
QString missingFile(const QString &path, const QString &kind)
{
    if (QFileInfo(path).isDir())
        return CommandOutput::quoted(path) + QLatin1String(" is a directory, not ") + kind;
    return QStringLiteral("no such file ") + CommandOutput::quoted(path);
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

AssetTool::AssetTool(QIODevice *out, QIODevice *err)
    : m_output(out, err), m_line(QLatin1String(CommandOutput::PROGRAM), QString())
{
    declare(m_line);
}

void AssetTool::declare(CommandLine &line)
{
    line.addOption(
        {QStringLiteral("o"), QStringLiteral("The file to write."), QStringLiteral("FILE")},
        QStringLiteral("a file name"));
    line.addOption({QStringLiteral("fragments"), QStringLiteral("Lists every fragment.")});
    line.addOption({QStringLiteral("strict"), QStringLiteral("Warnings fail a zone.")});
    line.addOption({QLatin1String(MEMORY_LIMIT), QStringLiteral("The most one load may allocate."),
                    QStringLiteral("SIZE")},
                   QStringLiteral("a size such as 512M or 2G"));
    line.addCommand({QStringLiteral("list"),
                     QStringLiteral("ARCHIVE"),
                     QLatin1String(LIST_HELP),
                     1,
                     1,
                     QStringLiteral("'list' takes one archive"),
                     {}});
    line.addCommand({QStringLiteral("extract"),
                     QStringLiteral("ARCHIVE NAME [-o FILE]"),
                     QLatin1String(EXTRACT_HELP),
                     2,
                     2,
                     QStringLiteral("'extract' takes an archive and a name"),
                     {QStringLiteral("o")}});
    line.addCommand({QStringLiteral("wld"),
                     QStringLiteral("SOURCE [--fragments]"),
                     QLatin1String(WLD_HELP),
                     1,
                     1,
                     QStringLiteral("'wld' takes one source"),
                     {QStringLiteral("fragments")}});
    line.addCommand({QStringLiteral("extract-all"),
                     QStringLiteral("ARCHIVE DIR"),
                     QLatin1String(EXTRACT_ALL_HELP),
                     2,
                     2,
                     QStringLiteral("'extract-all' takes an archive and a folder"),
                     {}});
    line.addCommand({QStringLiteral("check"),
                     QStringLiteral("DIR [ZONE...] [--strict]"),
                     QLatin1String(CHECK_HELP),
                     1,
                     -1,
                     QStringLiteral("'check' takes an asset directory and optionally zones"),
                     {QStringLiteral("strict")}});
    ExportCommands::declare(line);
    QString help = QLatin1String(HELP_START);
    for (const char *command : {"list", "extract", "wld", "extract-all", "check"})
        help += line.commandHelp(QLatin1String(command));
    line.setHelpText(help + QLatin1String(HELP_END) + ExportCommands::helpText(line));
}

QString AssetTool::commandOf(const QStringList &arguments)
{
    CommandLine line{QLatin1String(CommandOutput::PROGRAM), QString()};
    declare(line);
    if (!line.parse(QStringList(QLatin1String(CommandOutput::PROGRAM)) + arguments))
        return QString();
    return line.command()->name;
}

int AssetTool::run(const QStringList &arguments)
{
    if (!m_line.parse(QStringList(QLatin1String(CommandOutput::PROGRAM)) + arguments))
        return m_output.finish(m_line);
    // With every command, the export commands' too.
    if (m_line.isSet(QLatin1String(MEMORY_LIMIT))) {
        quint64 bytes = 0;
        if (!LoadBudget::parseSize(m_line.value(QLatin1String(MEMORY_LIMIT)), &bytes)) {
            m_line.failValue(QLatin1String(MEMORY_LIMIT));
            return m_output.finish(m_line);
        }
        LoadBudget::instance().setLimit(bytes);
    }
    const QString command = m_line.command()->name;
    const QStringList &operands = m_line.commandArguments();
    if (command == QLatin1String("list"))
        return list(operands);
    if (command == QLatin1String("extract"))
        return extract(operands);
    if (command == QLatin1String("wld"))
        return wld(operands);
    if (command == QLatin1String("extract-all"))
        return extractAll(operands);
    if (command == QLatin1String("check"))
        return check(operands);
    return ExportCommands(m_output, m_line).run();
}

int AssetTool::list(const QStringList &operands)
{
    std::unique_ptr<PFSArchive> archive(openArchive(operands.at(0)));
    if (!archive) {
        return RESULT_FAILURE;
    }
    for (const QString &name : archive->files()) {
        PFSEntry entry;
        const QString size =
            archive->findEntry(name, &entry) ? QString::number(entry.size) : QStringLiteral("-");
        m_output.write(size + QLatin1Char('\t') + printable(name) + QLatin1Char('\n'));
    }
    return RESULT_OK;
}

int AssetTool::extract(const QStringList &operands)
{
    const QString &archivePath = operands.at(0);
    const QString &name = operands.at(1);
    std::unique_ptr<PFSArchive> archive(openArchive(archivePath));
    if (!archive) {
        return RESULT_FAILURE;
    }
    if (!archive->files().contains(name)) {
        return m_output.fail(CommandOutput::quoted(name) +
                             QLatin1String(" is not in the archive ") +
                             CommandOutput::quoted(archivePath));
    }
    if (!archive->findEntry(name, nullptr)) {
        return m_output.fail(CommandOutput::quoted(name) +
                             QLatin1String(" is listed but has no contents in the archive ") +
                             CommandOutput::quoted(archivePath));
    }
    const QByteArray data = archive->unpackFile(name);
    if (!m_line.isSet(QStringLiteral("o"))) {
        if (!m_output.writeData(data)) {
            return m_output.fail(QStringLiteral("cannot write to standard output"));
        }
        return RESULT_OK;
    }
    QString error;
    if (!ExportFile::write(m_line.value(QStringLiteral("o")), data, error)) {
        return m_output.fail(error);
    }
    return RESULT_OK;
}

int AssetTool::wld(const QStringList &operands)
{
    std::unique_ptr<WLDData> data(loadWld(operands.at(0)));
    if (!data) {
        return RESULT_FAILURE;
    }
    const QList<WLDFragment *> &fragments = data->fragments();
    const WLDFragmentTable *table = data->table();
    m_output.write(QStringLiteral("fragments: %1\n").arg(fragments.size()));
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        const unsigned int count = table->count(kind);
        if (count > 0) {
            m_output.write(kindText(kind) + QLatin1Char('\t') +
                           QLatin1String(WLDFragmentTable::className(kind)) + QLatin1Char('\t') +
                           QString::number(count) + QLatin1Char('\n'));
        }
    }
    const int skipped = fragments.count(nullptr);
    if (skipped > 0) {
        m_output.write(QStringLiteral("-\t(kind 64 or more)\t%1\n").arg(skipped));
    }
    if (!m_line.isSet(QStringLiteral("fragments"))) {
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
        m_output.write(line + QLatin1Char('\n'));
    }
    return RESULT_OK;
}

int AssetTool::extractAll(const QStringList &operands)
{
    std::unique_ptr<PFSArchive> archive(openArchive(operands.at(0)));
    if (!archive) {
        return RESULT_FAILURE;
    }
    ArchiveExtractor extractor(archive.get());
    const bool complete = extractor.extractAll(operands.at(1));
    for (const QString &problem : extractor.problems()) {
        m_output.report(printable(problem));
    }
    return complete ? RESULT_OK : RESULT_FAILURE;
}

int AssetTool::check(const QStringList &operands)
{
    QString problem;
    ZoneCheck zoneCheck(m_output);
    zoneCheck.setStrict(m_line.isSet(QStringLiteral("strict")));
    const int result = zoneCheck.run(operands, &problem);
    if (result != RESULT_USAGE)
        return result;
    m_line.fail(problem);
    return m_output.finish(m_line);
}

PFSArchive *AssetTool::openArchive(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_output.fail(missingFile(path, QStringLiteral("an archive")));
        return nullptr;
    }
    QString detail;
    std::unique_ptr<PFSArchive> archive(new PFSArchive(path, &detail));
    if (!archive->isOpen()) {
        m_output.fail(CommandOutput::withDetail(
            QStringLiteral("cannot open the archive ") + CommandOutput::quoted(path), detail));
        return nullptr;
    }
    return archive.release();
}

WLDData *AssetTool::loadWld(const QString &source)
{
    if (QFileInfo(source).isFile() && isArchive(source)) {
        m_output.fail(CommandOutput::quoted(source) +
                      QLatin1String(" is an archive: wld needs ARCHIVE:NAME, with a name "
                                    "that 'tarvane-assets list ") +
                      source + QLatin1String("' shows"));
        return nullptr;
    }
    QString detail;
    if (QFileInfo(source).isFile()) {
        WLDData *data = WLDData::fromFile(source, &detail);
        if (!data) {
            m_output.fail(CommandOutput::withDetail(QStringLiteral("cannot load the world file ") +
                                                        CommandOutput::quoted(source),
                                                    detail));
        }
        return data;
    }
    const int colon = source.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        m_output.fail(missingFile(source, QStringLiteral("a world file")));
        return nullptr;
    }
    const QString archivePath = source.left(colon);
    const QString name = source.mid(colon + 1);
    std::unique_ptr<PFSArchive> archive(openArchive(archivePath));
    if (!archive) {
        return nullptr;
    }
    if (!archive->files().contains(name)) {
        m_output.fail(CommandOutput::quoted(name) + QLatin1String(" is not in the archive ") +
                      CommandOutput::quoted(archivePath));
        return nullptr;
    }
    WLDData *data = WLDData::fromArchive(archive.get(), name, &detail);
    if (!data) {
        m_output.fail(CommandOutput::withDetail(
            QStringLiteral("cannot load the world file ") + CommandOutput::quoted(source), detail));
    }
    return data;
}
