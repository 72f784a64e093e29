#include "core/message/SendLoginInfoMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int BODY_SIZE = 464;
const unsigned int ZONING_OFFSET = 188;

} // namespace

bool SendLoginInfoMessage::encode(BufferStream &stream)
{
    if (stream.left() < BODY_SIZE)
        return false;
    const QByteArray digits = QByteArray::number(number);
    const QByteArray keyText = key.toLatin1();
    // Number and key must end before the zoning flag, or the key would overwrite it.
    const unsigned int textsEnd = digits.size() + 1 + keyText.size() + 1;
    if (textsEnd > ZONING_OFFSET)
        return false;
    BufferStream body(stream.current(), BODY_SIZE);
    body.writeCString(digits.constData(), 0);
    body.writeCString(keyText.constData(), 0);
    body.setOffset(ZONING_OFFSET);
    body.write8(zoning ? 1 : 0);
    stream.skip(BODY_SIZE);
    return true;
}
