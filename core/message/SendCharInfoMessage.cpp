/*
 * Decodes a fixed 1704-byte body stored by column, each field's values for all slots lying
 * together, into one record per character. The column helpers pick a slot's value by offset,
 * decode gathers them into local records, and only then replaces the characters list, so a refused
 * body leaves list and stream position as they were.
 */
#include "core/message/SendCharInfoMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int BODY_SIZE = 1704;
const unsigned int NAME_SIZE = 64;

// Column readers: the value of one slot in a column of the given offset and stride.
unsigned int column32(const unsigned char *data, unsigned int offset, int slot)
{
    return BufferStream::readLE32(data, offset + 4 * slot);
}

unsigned char column8(const unsigned char *data, unsigned int offset, int slot)
{
    return BufferStream::read8(data, offset + slot);
}

// Nine values per slot, 36 bytes apart: for offset 40, slot 2 starts at 112 and its value 3 is at
// 124.
void column9x32(const unsigned char *data, unsigned int offset, int slot, unsigned int *values)
{
    for (int i = 0; i < 9; ++i)
        values[i] = BufferStream::readLE32(data, offset + 36 * slot + 4 * i);
}

} // namespace

bool SendCharInfoMessage::decode(BufferStream &stream)
{
    // The column readers are given no length, so this check is what keeps their offsets inside the
    // body.
    if (stream.left() < BODY_SIZE)
        return false;
    unsigned char *data = stream.current();
    CharacterInfo columns[SLOT_COUNT];
    // The offsets fit ten slots: race fills 0 to 39, level 1694 to 1703.
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        CharacterInfo &info = columns[slot];
        info.race = column32(data, 0, slot);
        column9x32(data, 40, slot, info.raw40);
        info.raw400 = column8(data, 400, slot);
        info.raw410 = column8(data, 410, slot);
        column9x32(data, 420, slot, info.raw420);
        info.raw780 = column32(data, 780, slot);
        // Only the low byte of the 32-bit column is kept.
        info.raw832 = static_cast<unsigned char>(column32(data, 832, slot));
        info.flag872 = column8(data, 872, slot) != 0;
        info.flag882 = column8(data, 882, slot) != 0;
        info.raw892 = column8(data, 892, slot);
        info.raw912 = column32(data, 912, slot);
        info.raw952 = column8(data, 952, slot);
        info.zone = column32(data, 964, slot);
        info.classID = column8(data, 1004, slot);
        info.raw1014 = column8(data, 1014, slot);
        BufferStream nameField(data + 1024 + NAME_SIZE * slot, NAME_SIZE);
        const char *name = nameField.readCString(NAME_SIZE);
        // One name without a NUL in its 64 bytes refuses the whole body, even in a slot whose
        // level is 0.
        if (!name)
            return false;
        info.name = QString::fromLatin1(name);
        info.raw1664 = column8(data, 1664, slot);
        info.raw1674 = column8(data, 1674, slot);
        info.raw1684 = column8(data, 1684, slot);
        info.level = column8(data, 1694, slot);
    }
    characters.clear();
    // Slots of level 0 are dropped, so list positions can differ from slot numbers: with slots 0
    // and 2 used, slot 2 becomes entry 1.
    for (const CharacterInfo &info : columns) {
        if (info.level != 0)
            characters.append(info);
    }
    stream.skip(BODY_SIZE);
    return true;
}
