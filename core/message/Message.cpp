/*
 * Implements the base message and the factory that turns an identifier into the right subclass. A
 * receiver calls create, then decode on the result, and reaches the fields through messageCast; a
 * sender builds the subclass itself and uses packetSize and encode. The base encode and decode
 * both fail, so a kind supports only the directions its subclass overrides.
 */
#include "core/message/Message.h"

#include "core/message/AnimationMessage.h"
#include "core/message/ChannelMessageMessage.h"
#include "core/message/ChatMessageMessage.h"
#include "core/message/ClientUpdateMessage.h"
#include "core/message/DamageMessage.h"
#include "core/message/DeathMessage.h"
#include "core/message/DeleteSpawnMessage.h"
#include "core/message/FormattedMessageMessage.h"
#include "core/message/GroundSpawnMessage.h"
#include "core/message/HPUpdateMessage.h"
#include "core/message/LoginAcceptedMessage.h"
#include "core/message/MOTDMessage.h"
#include "core/message/MoveDoorMessage.h"
#include "core/message/NewSpawnMessage.h"
#include "core/message/NewZoneMessage.h"
#include "core/message/PlayGameResponseMessage.h"
#include "core/message/RequestClientZoneChangeMessage.h"
#include "core/message/SendCharInfoMessage.h"
#include "core/message/SendZonepointsMessage.h"
#include "core/message/ServerListResponseMessage.h"
#include "core/message/SpawnAppearanceMessage.h"
#include "core/message/SpecialMesgMessage.h"
#include "core/message/StaminaMessage.h"
#include "core/message/WearChangeMessage.h"
#include "core/message/ZoneChangeMessage.h"
#include "core/message/ZoneEntryMessage.h"
#include "core/message/ZoneServerInfoMessage.h"
#include "core/message/ZoneSpawnsMessage.h"

// The flags are stored as plain bits. Subclasses pass eHasBody here, and messageCast relies on
// that bit to know the object's real type.
Message::Message(MessageID id, Flags flags) : m_id(id), m_flags(static_cast<unsigned short>(flags))
{}

Message::~Message() = default;

void Message::setHandled(bool handled)
{
    // Only the eHandled bit changes, so eHasBody survives and messageCast keeps working.
    if (handled)
        enableFlags(eHandled);
    else
        clearFlags(eHandled);
}

unsigned int Message::packetSize() const
{
    // Each size counts the two-byte opcode. A subclass whose length depends on its contents, such
    // as LoginMessage, overrides this instead of having a case here.
    switch (m_id) {
    case MessageID::ClientUpdate:
        return 38;
    case MessageID::EnterWorld:
        // 2 for the opcode, 64 for the name and 4 + 4 for the two numbers, which leaves exactly
        // the 72 bytes EnterWorldMessage::encode asks for.
        return 74;
    case MessageID::PlayGameRequest:
        return 16;
    case MessageID::SendLoginInfo:
        return 466;
    case MessageID::ServerListRequest:
        return 12;
    case MessageID::SessionReady:
        return 14;
    case MessageID::SpawnAppearance:
        return 10;
    case MessageID::ZoneChange:
        return 90;
    case MessageID::ZoneEntry:
        return 70;
    default:
        // The opcode alone, which is right for a message without a body. A new kind that sends a
        // body needs a case above or an override.
        return 2;
    }
}

// Reached when a kind has no body to write; the stream is left untouched.
bool Message::encode(BufferStream &)
{
    return false;
}

// Reached for a bare message or a kind that is only sent; false here means that nothing was read,
// not that the body was malformed.
bool Message::decode(BufferStream &)
{
    return false;
}

Message *Message::create(MessageID id)
{
    // Each case must return the class whose ID equals the case label, because messageCast does a
    // static_cast on the strength of that match. EnterWorld and Login have no case although they
    // have subclasses: those classes only encode, so an incoming message with either identifier
    // becomes a bare one.
    switch (id) {
    case MessageID::Animation:
        return new AnimationMessage();
    case MessageID::ChannelMessage:
        return new ChannelMessageMessage();
    case MessageID::ChatMessage:
        return new ChatMessageMessage();
    case MessageID::ClientUpdate:
        return new ClientUpdateMessage();
    case MessageID::Damage:
        return new DamageMessage();
    case MessageID::Death:
        return new DeathMessage();
    case MessageID::DeleteSpawn:
        return new DeleteSpawnMessage();
    case MessageID::FormattedMessage:
        return new FormattedMessageMessage();
    case MessageID::GroundSpawn:
        return new GroundSpawnMessage();
    case MessageID::HPUpdate:
        return new HPUpdateMessage();
    case MessageID::LoginAccepted:
        return new LoginAcceptedMessage();
    case MessageID::MOTD:
        return new MOTDMessage();
    case MessageID::MoveDoor:
        return new MoveDoorMessage();
    case MessageID::NewSpawn:
        return new NewSpawnMessage();
    case MessageID::NewZone:
        return new NewZoneMessage();
    case MessageID::PlayGameResponse:
        return new PlayGameResponseMessage();
    case MessageID::RequestClientZoneChange:
        return new RequestClientZoneChangeMessage();
    case MessageID::SendCharInfo:
        return new SendCharInfoMessage();
    case MessageID::SendZonepoints:
        return new SendZonepointsMessage();
    case MessageID::ServerListResponse:
        return new ServerListResponseMessage();
    case MessageID::SpawnAppearance:
        return new SpawnAppearanceMessage();
    case MessageID::SpecialMesg:
        return new SpecialMesgMessage();
    case MessageID::Stamina:
        return new StaminaMessage();
    case MessageID::WearChange:
        return new WearChangeMessage();
    case MessageID::ZoneChange:
        return new ZoneChangeMessage();
    case MessageID::ZoneEntry:
        return new ZoneEntryMessage();
    case MessageID::ZoneServerInfo:
        return new ZoneServerInfoMessage();
    case MessageID::ZoneSpawns:
        return new ZoneSpawnsMessage();
    default:
        // The identifier is kept but eHasBody stays clear, so messageCast gives null for it and
        // decode returns false.
        return new Message(id);
    }
}

void Message::destroy(Message *message)
{
    // The virtual destructor lets a base pointer release the whole subclass; null is accepted and
    // does nothing.
    delete message;
}
