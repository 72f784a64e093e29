/*
 * Holds the key help of the zone window as one list of texts and renders it as a Markdown or an
 * HTML table, so that a row added to the list appears in both.
 */
#include "ui/zone/ZoneKeys.h"

const QVector<ZoneKey> &ZoneKeys::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The rows are descriptions only: changing one binds no key.
    static const QVector<ZoneKey> keys = {
        {"W, S", "walk forward, back"},
        {"A, D", "step left, right"},
        {"Space, E", "jump"},
        {"Shift", "switch between walking and running"},
        {"right mouse button, dragged", "turn and look up or down"},
        {"mouse wheel", "move the camera in (first person) and out (behind the player)"},
        {"Return, Enter", "online: type a chat line"},
        {"Ctrl+O", "File › Open S3D archive... (zone viewer)"},
        {"Ctrl+F", "File › Go to... another zone or position"},
        {"Ctrl+Q", "File › Quit"},
        {"G", "debug: the player's gravity off (float) or on"},
        {"F9", "debug: freeze the culling frustum where it is, or let it follow again"},
        {"F10", "debug: print the visible characters to the debug output"},
        {"F11, F12", "debug: raise the frame request flags 2 and 3 for one frame"},
    };
    return keys;
}

QString ZoneKeys::markdownTable()
{
    QString table = QStringLiteral("| Key | What it does |\n|---|---|\n");
    // The texts go in unescaped, so a row must not contain a | sign, which would end its cell.
    for (const ZoneKey &key : all())
        table += QStringLiteral("| **%1** | %2 |\n").arg(key.keys, key.action);
    return table;
}

QString ZoneKeys::htmlTable()
{
    QString table = QStringLiteral("<table cellspacing=\"4\">");
    for (const ZoneKey &key : all())
        table += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                     .arg(QString(key.keys).toHtmlEscaped(), QString(key.action).toHtmlEscaped());
    return table + QStringLiteral("</table>");
}
