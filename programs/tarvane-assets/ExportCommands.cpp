#include "programs/tarvane-assets/ExportCommands.h"

#include "export/GltfCharacterExporter.h"
#include "export/GltfFrame.h"
#include "export/GltfZoneExporter.h"
#include "export/TextureExporter.h"

#include <QIODevice>

#include <cstdio>
#include <unistd.h>

namespace {

const char PROGRAM[] = "tarvane-assets";
const int RESULT_OK = 0;
const int RESULT_FAILURE = 1;
const int RESULT_USAGE = 2;

const char HELP[] =
    "\n"
    "Export commands:\n"
    "  export-zone DIR SHORT -o FILE.glb [--instancing] [--sky]\n"
    "      Writes the zone SHORT of the asset directory DIR as one binary glTF file,\n"
    "      reading nothing but DIR: a node per terrain region with its mesh and\n"
    "      materials, a node per placed object (objects without baked colours share\n"
    "      their model's mesh, objects of one model with equal colours one mesh with\n"
    "      them as COLOR_0), the lights as KHR_lights_punctual point lights, and\n"
    "      regions of water, lava and zone points named with their type in the\n"
    "      node's extras. With --instancing, the objects of one model without colours\n"
    "      of their own are one node with EXT_mesh_gpu_instancing (not every reader\n"
    "      has it). With --sky, the zone's sky layers from sky.s3d are a node \"sky\",\n"
    "      to be drawn around the camera.\n"
    "  export-character ARCHIVE CODE -o FILE.glb [--skin N]\n"
    "      Writes the model CODE of ARCHIVE: a character with its skeleton as a\n"
    "      skin, standing with the feet of its rest pose on y = 0, each skin of the\n"
    "      model as a scene of its own (scene 0, the default, is the first skin; only\n"
    "      skin N with --skin), every animation named by its code with translation,\n"
    "      rotation and scale samplers at 10 frames per second, and a node per\n"
    "      attachment point; an object model, such as a held item, as its mesh.\n"
    "  export-textures ARCHIVE DIR\n"
    "      Writes every BMP and DDS image of ARCHIVE as a PNG file into DIR (made\n"
    "      when missing), named after the image with the extension .png, alpha\n"
    "      kept. Names that would leave DIR (absolute paths, drive letters, '..',\n"
    "      device names) are refused with a message; the other images still go out\n"
    "      and the exit code is 1.\n"
    "\n"
    "Every file is written to a temporary file beside it and renamed over the old\n"
    "one only when complete: on any failure the old file stays as it was, a line\n"
    "says what failed and the exit code is 1. -o takes a .glb name; a .gltf name\n"
    "is refused.\n"
    "Triangles are wound counter-clockwise seen from their front, as glTF reads\n"
    "them. Materials embed their first texture as PNG; masked ones have the alpha\n"
    "mode MASK, transparent ones BLEND; an animated texture lists the images of its\n"
    "frames in the material's extras (frameImages, the first being the texture's,\n"
    "and frameSeconds); the images are named \"MATERIAL frame N\".\n"
    "Lights: ";

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

ExportCommands::ExportCommands(QIODevice *out, QIODevice *err)
    : m_out(out), m_err(err), m_terminal(isatty(STDERR_FILENO) != 0)
{}

bool ExportCommands::handles(const QString &command)
{
    return command == QLatin1String("export-zone") ||
           command == QLatin1String("export-character") ||
           command == QLatin1String("export-textures");
}

QString ExportCommands::helpText()
{
    return QLatin1String(HELP) + QLatin1String(GltfZoneExporter::LIGHT_RULE) +
           QLatin1String("Coordinates: ") + QLatin1String(GltfFrame::DESCRIPTION);
}

int ExportCommands::run(const QStringList &arguments)
{
    QStringList operands;
    QString outputPath;
    bool hasOutput = false;
    int skin = GltfCharacterExporter::ALL_SKINS;
    bool hasSkin = false;
    GltfZoneExporter::Options options;
    QString zoneOption;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-o")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return usage(QStringLiteral("option '-o' needs a file name"));
            outputPath = arguments.at(++i);
            hasOutput = true;
        } else if (argument == QLatin1String("--skin")) {
            bool ok = false;
            const int value = i + 1 < arguments.size() ? arguments.at(i + 1).toInt(&ok) : -1;
            if (!ok || value < 0)
                return usage(QStringLiteral("option '--skin' needs a skin number"));
            ++i;
            skin = value;
            hasSkin = true;
        } else if (argument == QLatin1String("--instancing")) {
            options.instancing = true;
            zoneOption = argument;
        } else if (argument == QLatin1String("--sky")) {
            options.sky = true;
            zoneOption = argument;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return usage(QStringLiteral("unknown option ") + quoted(argument));
        } else {
            operands.append(argument);
        }
    }
    const QString command = operands.takeFirst();
    if (hasSkin && command != QLatin1String("export-character"))
        return usage(QStringLiteral("option '--skin' belongs to the command 'export-character'"));
    if (command == QLatin1String("export-textures")) {
        if (hasOutput)
            return usage(QStringLiteral("'export-textures' writes into a directory, not '-o'"));
        return exportTextures(operands);
    }
    if (!zoneOption.isEmpty() && command != QLatin1String("export-zone"))
        return usage(
            QStringLiteral("option '%1' belongs to the command 'export-zone'").arg(zoneOption));
    if (!hasOutput)
        return usage(quoted(command) + QLatin1String(" needs '-o FILE.glb'"));
    if (outputPath.endsWith(QLatin1String(".gltf"), Qt::CaseInsensitive))
        return usage(quoted(outputPath) +
                     QLatin1String(": the export writes binary glTF; name the file .glb"));
    if (command == QLatin1String("export-zone"))
        return exportZone(operands, outputPath, options);
    return exportCharacter(operands, outputPath, skin);
}

int ExportCommands::exportZone(const QStringList &operands, const QString &outputPath,
                               const GltfZoneExporter::Options &options)
{
    if (operands.size() != 2)
        return usage(QStringLiteral("'export-zone' takes an asset directory and a zone name"));
    GltfZoneExporter exporter;
    if (!exporter.exportZone(operands.at(0), operands.at(1), outputPath, options,
                             [this](int done, int total) { return progress(done, total); }))
        return fail(exporter.error());
    const GltfZoneExporter::Summary &s = exporter.summary();
    const QString sky =
        options.sky ? QStringLiteral("%1 sky layers, ").arg(s.skyLayers) : QString();
    write(QStringLiteral("%1: %2 regions (%3 special), %4 objects of %5 models, %6 lights, "
                         "%7%8 bytes\n")
              .arg(outputPath)
              .arg(s.regions)
              .arg(s.specialRegions)
              .arg(s.objects)
              .arg(s.models)
              .arg(s.lights)
              .arg(sky)
              .arg(s.bytes));
    return RESULT_OK;
}

int ExportCommands::exportCharacter(const QStringList &operands, const QString &outputPath,
                                    int skin)
{
    if (operands.size() != 2)
        return usage(QStringLiteral("'export-character' takes an archive and a model code"));
    GltfCharacterExporter exporter;
    if (!exporter.exportModel(operands.at(0), operands.at(1), outputPath, skin,
                              [this](int done, int total) { return progress(done, total); }))
        return fail(exporter.error());
    const GltfCharacterExporter::Summary &s = exporter.summary();
    write(QStringLiteral("%1: %2 skins, %3 joints, %4 animations, %5 attachment points, "
                         "%6 bytes\n")
              .arg(outputPath)
              .arg(s.skins)
              .arg(s.joints)
              .arg(s.animations)
              .arg(s.attachmentPoints)
              .arg(s.bytes));
    return RESULT_OK;
}

int ExportCommands::exportTextures(const QStringList &operands)
{
    if (operands.size() != 2)
        return usage(QStringLiteral("'export-textures' takes an archive and a directory"));
    TextureExporter exporter;
    const bool ok =
        exporter.exportTextures(operands.at(0), operands.at(1),
                                [this](int done, int total) { return progress(done, total); });
    for (const QString &problem : exporter.problems())
        report(problem);
    write(QStringLiteral("%1 images written\n").arg(exporter.written().size()));
    return ok ? RESULT_OK : RESULT_FAILURE;
}

bool ExportCommands::progress(int done, int total)
{
    if (!m_terminal || total <= 0)
        return true;
    const int percent = int(qint64(done) * 100 / total);
    if (percent != m_shown) {
        m_shown = percent;
        std::fprintf(stderr, "\r%3d%%%s", percent, done >= total ? "\n" : "");
        std::fflush(stderr);
    }
    return true;
}

int ExportCommands::usage(const QString &problem)
{
    report(problem + QLatin1String(" (see 'tarvane-assets --help')"));
    return RESULT_USAGE;
}

int ExportCommands::fail(const QString &problem)
{
    report(problem);
    return RESULT_FAILURE;
}

void ExportCommands::report(const QString &problem)
{
    m_err->write(
        (QLatin1String(PROGRAM) + QLatin1String(": ") + problem + QLatin1Char('\n')).toUtf8());
}

void ExportCommands::write(const QString &text)
{
    m_out->write(text.toUtf8());
}
