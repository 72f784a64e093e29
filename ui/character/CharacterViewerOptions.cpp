/*
 * Registers the viewer's own options beside the shared ones, parses the arguments and then checks
 * each option that was given. A field whose option is absent keeps its default. The first bad
 * value ends the checks through line.fail(), and fields read before it keep their new values.
 */
#include "ui/character/CharacterViewerOptions.h"

#include "core/cli/CommandLine.h"

#include <QFileInfo>

const char *const CharacterViewerOptions::PROGRAM = "TarvaneCharacterViewer";
const char *const CharacterViewerOptions::DEFAULT_ARCHIVE = "global_chr.s3d";
const char *const CharacterViewerOptions::IDLE_ANIMATION = "P01";

namespace {

const int MAX_SKIN = 9999;

} // namespace

bool CharacterViewerOptions::parse(const QStringList &arguments, CommandLine &line)
{
    ViewerOptions::addTo(line);
    line.addOption({QStringLiteral("archive"),
                    QStringLiteral("Character archive to open (default: global_chr.s3d of the "
                                   "asset directory)."),
                    QStringLiteral("FILE")});
    line.addOption({QStringLiteral("model"),
                    QStringLiteral("Model shown first, by its code, for example ELF."),
                    QStringLiteral("CODE")});
    line.addOption(
        {QStringLiteral("skin"), QStringLiteral("Skin number of the model."), QStringLiteral("N")});
    line.addOption({QStringLiteral("animation"),
                    QStringLiteral("Animation played, by its code (default P01, idle)."),
                    QStringLiteral("CODE")});
    // Every option has to be registered by now, because parsing accepts only the names it has been
    // given.
    if (!line.parse(arguments) || !read(line))
        return false;

    if (line.isSet(QStringLiteral("archive"))) {
        archive = line.value(QStringLiteral("archive"));
        if (!QFileInfo(archive).isFile())
            return line.fail(QStringLiteral("--archive: no file '%1'").arg(archive));
        // The archive is opened later, so an absolute path keeps it independent of the working
        // directory at that time.
        archive = QFileInfo(archive).absoluteFilePath();
    }
    if (line.isSet(QStringLiteral("model"))) {
        model = line.value(QStringLiteral("model"));
        if (model.isEmpty())
            return line.fail(QStringLiteral("--model needs a model code"));
    }
    if (line.isSet(QStringLiteral("skin"))) {
        bool ok = false;
        // toInt() gives 0 on failure, which is also a valid skin number, so ok has to be tested
        // too. An explicit -1 is refused, although it is the field's default.
        skin = line.value(QStringLiteral("skin")).toInt(&ok);
        if (!ok || skin < 0 || skin > MAX_SKIN)
            return line.fail(QStringLiteral("--skin takes a number from 0 to %1").arg(MAX_SKIN));
    }
    if (line.isSet(QStringLiteral("animation"))) {
        animation = line.value(QStringLiteral("animation"));
        if (animation.isEmpty())
            return line.fail(QStringLiteral("--animation needs an animation code"));
    }
    return true;
}
