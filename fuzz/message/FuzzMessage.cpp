// Decodes arbitrary bytes as an application payload and as the body of every
// message class.
#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/message/MessagePayload.h"
#include "core/stream/BufferStream.h"

#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    Q_UNUSED(previous);

    // Exact-size copies, so that any read past the end is caught.
    std::vector<unsigned char> payload(data, data + size);
    MessageList messages;
    MessagePayload::read(payload.data(), static_cast<unsigned int>(payload.size()), messages);
    for (Message *message : messages)
        Message::destroy(message);

    for (int i = 1; i < MessageInfo::ID_COUNT; ++i) {
        Message *message = Message::create(static_cast<MessageID>(i));
        if (message->flags().testFlag(Message::eHasBody)) {
            std::vector<unsigned char> body(data, data + size);
            BufferStream stream(body.data(), static_cast<unsigned int>(body.size()));
            message->decode(stream);
        }
        Message::destroy(message);
    }
    return 0;
}
