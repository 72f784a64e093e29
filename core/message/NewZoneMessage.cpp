/*
 * Decodes the zone description by walking a fixed layout from front to back. Every read or skip
 * sets the position of the next one, so changing a width shifts all later fields. The settings are
 * gathered in a local copy that replaces zone at the end.
 */
#include "core/message/NewZoneMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int MINIMUM_SIZE = 700;

// A null text steps over the field while still requiring it to be readable.
bool readText(BufferStream &stream, unsigned int fieldSize, QString *text)
{
    const char *field = stream.readCString(fieldSize);
    if (!field)
        return false;
    if (text)
        *text = QString::fromLatin1(field);
    return true;
}

// Only the low byte of the 32-bit value counts, scaled to 0 to 1: 255 gives 1.0 and 128 about
// 0.502.
float readColor(BufferStream &stream)
{
    return (stream.readLE32() & 0xFF) / 255.0f;
}

// The first of four floats.
float readFirstOfFour(BufferStream &stream)
{
    const float value = stream.readFP32();
    stream.skip(12);
    return value;
}

} // namespace

bool NewZoneMessage::decode(BufferStream &stream)
{
    if (stream.left() < MINIMUM_SIZE)
        return false;
    // Starting from a copy leaves zone untouched if a later text field fails.
    ZoneInfo info = zone;
    if (!readText(stream, 64, &name) || !readText(stream, 32, &info.shortName) ||
        !readText(stream, 278, &info.longName))
        return false;
    info.zoneType = stream.read8();
    info.fogColor.x = readColor(stream);
    info.fogColor.y = readColor(stream);
    info.fogColor.z = readColor(stream);
    info.fogColor.w = 1.0f;
    stream.skip(1);
    info.fogStart = readFirstOfFour(stream);
    info.fogEnd = readFirstOfFour(stream);
    raw420 = stream.readFP32();
    raw424 = stream.read8();
    stream.skip(49);
    info.skyType = stream.read8();
    stream.skip(13);
    raw488 = stream.readFP32();
    // The body stores y before x.
    info.safePosition.y = stream.readFP32();
    info.safePosition.x = stream.readFP32();
    info.safePosition.z = stream.readFP32();
    raw504 = stream.readFP32();
    info.minimumZ = stream.readFP32();
    info.clipNear = stream.readFP32();
    info.clipFar = stream.readFP32();
    stream.skip(84);
    if (!readText(stream, 68, nullptr))
        return false;
    stream.skip(12);
    info.zoneID = stream.readLE16();
    instance = stream.readLE16();
    stream.skip(12);
    // Bodies of 700 to 703 bytes leave the density at the short-read value.
    info.fogDensity = stream.readFP32();
    stream.skip(4);
    zone = info;
    return true;
}
