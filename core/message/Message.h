#ifndef TARVANE_CORE_MESSAGE_MESSAGE_H
#define TARVANE_CORE_MESSAGE_MESSAGE_H

#include "core/message/MessageID.h"

#include <QFlags>

class BufferStream;

// One application message. A bare Message carries only its identifier; each
// kind whose body the client reads or writes has a subclass, which sets
// eHasBody and encodes or decodes the body that follows the opcode.
class Message
{
public:
    enum Flag : unsigned short
    {
        // The object is the subclass of its identifier.
        eHasBody = 1,
        // A receiver has dealt with the message.
        eHandled = 2
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    explicit Message(MessageID id = MessageID::NoMessage, Flags flags = Flags());
    Message(const Message &other) = default;
    Message &operator=(const Message &other) = default;
    virtual ~Message();

    MessageID id() const { return m_id; }
    Flags flags() const { return Flags(m_flags); }
    void enableFlags(Flags flags) { m_flags |= static_cast<unsigned short>(flags); }
    void clearFlags(Flags flags) { m_flags &= static_cast<unsigned short>(~flags); }
    bool handled() const { return (m_flags & eHandled) != 0; }
    void setHandled(bool handled);

    // Size of the whole application payload, opcode included.
    virtual unsigned int packetSize() const;
    // Write or read the body; the opcode is already written or read.
    virtual bool encode(BufferStream &stream);
    virtual bool decode(BufferStream &stream);

    // The subclass that decodes this identifier, with eHasBody, or a bare
    // message. The caller owns the result.
    static Message *create(MessageID id);
    static void destroy(Message *message);

private:
    MessageID m_id;
    unsigned short m_flags;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Message::Flags)

// The typed form of a message, or null when it is not of class T: both
// eHasBody and the identifier must match, so a bare message with the same
// identifier is never cast.
template <class T>
T *messageCast(Message *message)
{
    if (!message || !message->flags().testFlag(Message::eHasBody) || message->id() != T::ID)
        return nullptr;
    return static_cast<T *>(message);
}

template <class T>
const T *messageCast(const Message *message)
{
    return messageCast<T>(const_cast<Message *>(message));
}

#endif
