/*
 * Turns a parsed command line into one of three exports and its report. declare() has to fill the
 * CommandLine before it is parsed; run() then reads the command, its operands and its options back
 * from it, settles every usage question first, and hands over to one export method. Each of those
 * builds its own exporter, passes it the progress callback, and translates the result into a
 * summary line and an exit code. Usage problems take another way out: they are recorded on the
 * CommandLine and leave through CommandOutput::finish().
 */
#include "programs/tarvane-assets/ExportCommands.h"

#include "core/cli/CommandLine.h"
#include "export/GltfCharacterExporter.h"
#include "export/GltfFrame.h"
#include "export/GltfZoneExporter.h"
#include "export/TextureExporter.h"
#include "programs/tarvane-assets/CommandOutput.h"

namespace {

// The help texts are read as Latin-1 when they become QStrings, so they have to stay plain ASCII:
// a character stored as two UTF-8 bytes would come out as two wrong ones.
const char ZONE_HELP[] =
    "      Writes the zone SHORT of the asset directory DIR as one binary glTF file,\n"
    "      reading nothing but DIR: a node per terrain region with its mesh and\n"
    "      materials, a node per placed object (objects without baked colours share\n"
    "      their model's mesh, objects of one model with equal colours one mesh with\n"
    "      them as COLOR_0), the lights as KHR_lights_punctual point lights, and\n"
    "      regions of water, lava and zone points named with their type in the\n"
    "      node's extras. With --instancing, the objects of one model without colours\n"
    "      of their own are one node with EXT_mesh_gpu_instancing (not every reader\n"
    "      has it). With --sky, the zone's sky layers from sky.s3d are a node \"sky\",\n"
    "      to be drawn around the camera.\n";

const char CHARACTER_HELP[] =
    "      Writes the model CODE of ARCHIVE: a character with its skeleton as a\n"
    "      skin, standing with the feet of its rest pose on y = 0, each skin of the\n"
    "      model as a scene of its own (scene 0, the default, is the first skin; only\n"
    "      skin N with --skin), every animation named by its code with translation,\n"
    "      rotation and scale samplers at 10 frames per second, and a node per\n"
    "      attachment point; an object model, such as a held item, as its mesh.\n";

const char TEXTURES_HELP[] =
    "      Writes every BMP and DDS image of ARCHIVE as a PNG file into DIR (made\n"
    "      when missing), named after the image with the extension .png, alpha\n"
    "      kept. Names that would leave DIR (absolute paths, drive letters, '..',\n"
    "      device names) are refused with a message; the other images still go out\n"
    "      and the exit code is 1.\n";

// The text stops after a label on purpose: helpText() puts the zone exporter's light rule straight
// behind it, on the same line.
const char HELP_END[] =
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

// One spelling for each command, shared by declare(), helpText() and run(). The usage sentences in
// declare() and run() spell the names out again, so a rename has to touch those too.
const char ZONE[] = "export-zone";
const char CHARACTER[] = "export-character";
const char TEXTURES[] = "export-textures";

} // namespace

ExportCommands::ExportCommands(CommandOutput &output, CommandLine &line)
    : m_output(output), m_line(line)
{}

// The option names are plain strings that run() and exportZone() look up again with isSet() and
// value(); a name changed here but not there would read as an option that was not given. Each
// command also lists the options that belong to it, and its usage line has to agree with that
// list.
void ExportCommands::declare(CommandLine &line)
{
    line.addOption({QStringLiteral("skin"), QStringLiteral("Only this skin of the model."),
                    QStringLiteral("N")},
                   QStringLiteral("a skin number"));
    line.addOption({QStringLiteral("instancing"),
                    QStringLiteral("Objects of one model as one instanced node.")});
    line.addOption({QStringLiteral("sky"), QStringLiteral("The zone's sky layers as a node.")});
    line.addCommand({QLatin1String(ZONE),
                     QStringLiteral("DIR SHORT -o FILE.glb [--instancing] [--sky]"),
                     QLatin1String(ZONE_HELP),
                     2,
                     2,
                     QStringLiteral("'export-zone' takes an asset directory and a zone name"),
                     {QStringLiteral("o"), QStringLiteral("instancing"), QStringLiteral("sky")}});
    line.addCommand({QLatin1String(CHARACTER),
                     QStringLiteral("ARCHIVE CODE -o FILE.glb [--skin N]"),
                     QLatin1String(CHARACTER_HELP),
                     2,
                     2,
                     QStringLiteral("'export-character' takes an archive and a model code"),
                     {QStringLiteral("o"), QStringLiteral("skin")}});
    // It takes -o only to say why it needs none.
    line.addCommand({QLatin1String(TEXTURES),
                     QStringLiteral("ARCHIVE DIR"),
                     QLatin1String(TEXTURES_HELP),
                     2,
                     2,
                     QStringLiteral("'export-textures' takes an archive and a directory"),
                     {QStringLiteral("o")}});
}

// The help of each command comes from the line itself, so it is asked for by the names that
// declare() gave it. The light and coordinate rules are taken from the exporters' own constants
// and so follow them when they change.
QString ExportCommands::helpText(const CommandLine &line)
{
    return QLatin1String("\nExport commands:\n") + line.commandHelp(QLatin1String(ZONE)) +
           line.commandHelp(QLatin1String(CHARACTER)) + line.commandHelp(QLatin1String(TEXTURES)) +
           QLatin1String(HELP_END) + QLatin1String(GltfZoneExporter::LIGHT_RULE) +
           QLatin1String("Coordinates: ") + QLatin1String(GltfFrame::DESCRIPTION);
}

// Needs a line whose parse found one of the commands from declare(), since the command pointer is
// used without a test. The checks run from the option values to the output name, and no exporter
// is built until they have passed, so a usage problem leaves the files untouched.
int ExportCommands::run()
{
    const QString command = m_line.command()->name;
    const QStringList &operands = m_line.commandArguments();
    int skin = GltfCharacterExporter::ALL_SKINS;
    if (m_line.isSet(QStringLiteral("skin"))) {
        // toInt() gives 0 for text that is no number, and 0 is a valid skin, so the flag has to be
        // looked at as well. \"abc\" fails by the flag, \"-1\" converts but fails by its sign, and
        // \"0\" passes as the first skin.
        bool ok = false;
        skin = m_line.value(QStringLiteral("skin")).toInt(&ok);
        if (!ok || skin < 0) {
            m_line.failValue(QStringLiteral("skin"));
            return m_output.finish(m_line);
        }
    }
    const bool hasOutput = m_line.isSet(QStringLiteral("o"));
    // Handled before the test for a missing -o, because this command is the one that must not have
    // it: its second operand already says where the images go.
    if (command == QLatin1String(TEXTURES)) {
        if (hasOutput)
            return usage(QStringLiteral("'export-textures' writes into a directory, not '-o'"));
        return exportTextures(operands);
    }
    if (!hasOutput)
        return usage(CommandOutput::quoted(command) + QLatin1String(" needs '-o FILE.glb'"));
    const QString outputPath = m_line.value(QStringLiteral("o"));
    // Only the ending .gltf is turned away here, in any case, so \"Hall.GLTF\" is refused too; any
    // other name goes to the exporter as it was typed.
    if (outputPath.endsWith(QLatin1String(".gltf"), Qt::CaseInsensitive))
        return usage(CommandOutput::quoted(outputPath) +
                     QLatin1String(": the export writes binary glTF; name the file .glb"));
    if (command == QLatin1String(ZONE))
        return exportZone(operands, outputPath);
    // Everything that is neither of the two commands above ends here, so a further command needs a
    // branch of its own before this line.
    return exportCharacter(operands, outputPath, skin);
}

// Expects two operands, the directory and the zone name, as at() does not tolerate a missing one.
// The summary is read only after the export succeeded; on failure the exporter's error becomes the
// single line on err and nothing goes to out.
int ExportCommands::exportZone(const QStringList &operands, const QString &outputPath)
{
    GltfZoneExporter::Options options;
    options.instancing = m_line.isSet(QStringLiteral("instancing"));
    options.sky = m_line.isSet(QStringLiteral("sky"));
    GltfZoneExporter exporter;
    if (!exporter.exportZone(
            operands.at(0), operands.at(1), outputPath, options,
            [this](int done, int total) { return m_output.showShare(done, total); }))
        return m_output.fail(exporter.error());
    const GltfZoneExporter::Summary &s = exporter.summary();
    // With --sky and 3 layers this is \"3 sky layers, \", comma included, and without the option
    // it is empty, so the byte count follows the lights directly in both cases.
    const QString sky =
        options.sky ? QStringLiteral("%1 sky layers, ").arg(s.skyLayers) : QString();
    m_output.write(QStringLiteral("%1: %2 regions (%3 special), %4 objects of %5 models, "
                                  "%6 lights, %7%8 bytes\n")
                       .arg(outputPath)
                       .arg(s.regions)
                       .arg(s.specialRegions)
                       .arg(s.objects)
                       .arg(s.models)
                       .arg(s.lights)
                       .arg(sky)
                       .arg(s.bytes));
    return CommandOutput::RESULT_OK;
}

// The skin is either a number checked by run() or ALL_SKINS when the option was not given. The
// operands are the archive and the model code, and both must be there.
int ExportCommands::exportCharacter(const QStringList &operands, const QString &outputPath,
                                    int skin)
{
    GltfCharacterExporter exporter;
    if (!exporter.exportModel(
            operands.at(0), operands.at(1), outputPath, skin,
            [this](int done, int total) { return m_output.showShare(done, total); }))
        return m_output.fail(exporter.error());
    const GltfCharacterExporter::Summary &s = exporter.summary();
    m_output.write(QStringLiteral("%1: %2 skins, %3 joints, %4 animations, %5 attachment points, "
                                  "%6 bytes\n")
                       .arg(outputPath)
                       .arg(s.skins)
                       .arg(s.joints)
                       .arg(s.animations)
                       .arg(s.attachmentPoints)
                       .arg(s.bytes));
    return CommandOutput::RESULT_OK;
}

// Unlike the other two exports, this one can succeed in part. Each problem gets a line through
// report(), which does not end the command, and the number of images written is printed even when
// the result is a failure. If 2 of 10 images are refused and the rest go out, err gets two lines,
// out says \"8 images written\" and the exit code is 1.
int ExportCommands::exportTextures(const QStringList &operands)
{
    TextureExporter exporter;
    const bool ok =
        exporter.exportTextures(operands.at(0), operands.at(1), [this](int done, int total) {
            return m_output.showShare(done, total);
        });
    for (const QString &problem : exporter.problems())
        m_output.report(problem);
    m_output.write(QStringLiteral("%1 images written\n").arg(exporter.written().size()));
    return ok ? CommandOutput::RESULT_OK : CommandOutput::RESULT_FAILURE;
}

// The problem goes through the CommandLine instead of m_output.fail(), so the text and the exit
// code are those it gives for its own parse errors.
int ExportCommands::usage(const QString &problem)
{
    m_line.fail(problem);
    return m_output.finish(m_line);
}
