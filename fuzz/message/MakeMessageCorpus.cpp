// Writes seed payloads for fuzz_message: every message class the client reads or writes,
// encoded from its default fields behind its opcode (a zero body for those it only reads).
#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/message/MessagePayload.h"
#include "core/stream/BufferStream.h"
#include "fuzz/support/SeedDirectory.h"

#include <QtGlobal>

#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        int written = 0;
        for (int i = 1; i < MessageInfo::ID_COUNT; ++i) {
            Message *message = Message::create(static_cast<MessageID>(i));
            MessageInfo info;
            if (MessagePayload::findInfo(*message, info) && message->packetSize() >= 2) {
                std::vector<unsigned char> payload(message->packetSize());
                BufferStream stream(payload.data(), unsigned(payload.size()));
                // A kind the client only reads keeps a zero body of its size.
                unsigned int size = unsigned(payload.size());
                if (MessagePayload::write(*message, info, stream))
                    size = stream.offset();
                else
                    BufferStream::writeLE16(info.code, payload.data(), 0);
                const QByteArray bytes(reinterpret_cast<const char *>(payload.data()), int(size));
                if (!out.save(QLatin1String(info.name) + QLatin1String(".bin"), bytes)) {
                    Message::destroy(message);
                    return false;
                }
                written++;
            }
            Message::destroy(message);
        }
        return written > 0;
    });
}
