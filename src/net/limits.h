#pragma once
// The protocol's limits. The server refuses (and drops the peer for) anything beyond them; the
// client refuses to send it.
#include <cstddef>
#include <cstdint>

namespace pc::net {

constexpr uint16_t kProtocolVersion = 1;

constexpr size_t kMaxPacketBytes = 16 * 1024;  // one transport packet (several messages)
// What the server's transport takes in, so that a packet over kMaxPacketBytes reaches the rules
// and its sender is dropped with a logged reason rather than discarded by the transport.
constexpr size_t kMaxTransportPacketBytes = 4 * kMaxPacketBytes;
constexpr size_t kMaxMessageBytes = 2048;                       // one message from a client, kind byte included
constexpr size_t kMaxServerMessageBytes = kMaxPacketBytes - 2;  // one message from the server (room lists)
constexpr size_t kMaxMessagesPerPacket = 512;
constexpr size_t kPackTargetBytes = 1100;  // senders start a new packet past this (one datagram)

constexpr size_t kMaxNickNameBytes = 32;
constexpr size_t kMaxLobbyNameBytes = 64;
constexpr size_t kMaxRoomNameBytes = 64;
constexpr size_t kMaxMethodNameBytes = 64;
constexpr size_t kMaxTemplateNameBytes = 64;
constexpr size_t kMaxStringArgBytes = 256;
constexpr size_t kMaxArgs = 16;
constexpr size_t kMaxProperties = 16;
constexpr size_t kMaxPropertyKeyBytes = 32;
constexpr size_t kMaxPropertyValueBytes = 128;
constexpr size_t kMaxFilterBytes = 512;
constexpr size_t kMaxReasonBytes = 200;
constexpr size_t kMaxPlayersListed = 255;  // players in a Joined message
constexpr size_t kMaxRoomsListed = 200;    // rooms in one RoomList answer

// Network-created objects: view ids are actorNumber * kViewsPerActor + n, n in 1..kViewsPerActor-1,
// so a view id names its owner and the server can check who may stream it.
constexpr int32_t kViewsPerActor = 1000;

// Transport channels.
constexpr uint8_t kChannelReliable = 0;   // everything but placement, in order
constexpr uint8_t kChannelPlacement = 1;  // placement stream, unreliable and sequenced
constexpr uint8_t kChannelCount = 2;

}  // namespace pc::net
