/*
 * Converts a chat line to and from a body of two fixed-size names, a few numbers and a closing
 * text, all text being Latin-1. encode() makes its checks before the first write, so a refused
 * message leaves the stream untouched. decode() also accepts bodies that stop before the text.
 */
#include "core/message/ChannelMessageMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int NAME_SIZE = 64;
// Two names of 64, language and channel of 4 each, 8 skipped bytes and the skill of 4.
const unsigned int HEADER_SIZE = 148;
// One more than the 144 bytes before the skill, so bodies of 145 to 147 bytes pass and leave the
// skill at 0.
const unsigned int MINIMUM_SIZE = 145;

} // namespace

unsigned int ChannelMessageMessage::packetSize() const
{
    // Latin-1 takes one byte per character, so the text length is its byte count: "hello" gives 2
    // + 148 + 5 + 1 = 156.
    return 2 + HEADER_SIZE + static_cast<unsigned int>(text.length()) + 1;
}

bool ChannelMessageMessage::encode(BufferStream &stream)
{
    const QByteArray targetText = target.toLatin1();
    const QByteArray senderText = sender.toLatin1();
    const QByteArray lineText = text.toLatin1();
    // Longer names would be cut short and address someone else.
    if (targetText.size() >= static_cast<int>(NAME_SIZE) ||
        senderText.size() >= static_cast<int>(NAME_SIZE))
        return false;
    if (stream.left() < HEADER_SIZE + lineText.size() + 1)
        return false;
    stream.writeCString(targetText.constData(), NAME_SIZE);
    stream.writeCString(senderText.constData(), NAME_SIZE);
    stream.writeLE32(language);
    stream.writeLE32(channel);
    stream.skip(8);
    stream.writeLE32(skill);
    return stream.writeCString(lineText.constData(), 0);
}

bool ChannelMessageMessage::decode(BufferStream &stream)
{
    if (stream.left() < MINIMUM_SIZE)
        return false;
    const char *targetName = stream.readCString(NAME_SIZE);
    if (!targetName)
        return false;
    target = QString::fromLatin1(targetName);
    const char *senderName = stream.readCString(NAME_SIZE);
    if (!senderName)
        return false;
    sender = QString::fromLatin1(senderName);
    language = stream.readLE32();
    channel = stream.readLE32();
    stream.skip(8);
    // A body that ends within the skill or right after it carries no text.
    skill = 0;
    text.clear();
    if (stream.left() < 4)
        return true;
    skill = stream.readLE32();
    if (stream.left() == 0)
        return true;
    const char *line = stream.readCString(0);
    // The names and numbers have already been replaced when this fails.
    if (!line)
        return false;
    text = QString::fromLatin1(line);
    return true;
}
