#include "core/message/ZoneEntryMessage.h"

#include "core/message/SpawnRecord.h"
#include "core/stream/BufferStream.h"

namespace {

const unsigned int NAME_SIZE = 64;

} // namespace

bool ZoneEntryMessage::encode(BufferStream &stream)
{
    const QByteArray nameText = name.toLatin1();
    // A longer name would be cut short and name another character.
    if (stream.left() < 4 + NAME_SIZE || nameText.size() >= static_cast<int>(NAME_SIZE))
        return false;
    stream.writeLE32(raw0);
    stream.writeCString(nameText.constData(), NAME_SIZE);
    return true;
}

bool ZoneEntryMessage::decode(BufferStream &stream)
{
    return SpawnRecord::decode(stream, spawn);
}
