#include "core/message/EnterWorldMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int NAME_SIZE = 64;

} // namespace

bool EnterWorldMessage::encode(BufferStream &stream)
{
    const QByteArray nameText = name.toLatin1();
    // A longer name would be cut short and name another character.
    if (stream.left() < NAME_SIZE + 8 || nameText.size() >= static_cast<int>(NAME_SIZE))
        return false;
    stream.writeCString(nameText.constData(), NAME_SIZE);
    stream.writeLE32(tutorial);
    stream.writeLE32(goHome);
    return true;
}
