#pragma once
// The room service's messages: one struct per kind, the encoder and the checked decoder.
// PROTOCOL.md describes the same messages for readers of the wire.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/drop_reason.h"
#include "net/limits.h"
#include "net/wire.h"

namespace pc::net {

// Plain vectors so the protocol needs no engine types.
struct NetVec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const NetVec3&) const = default;
};
struct NetQuat {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const NetQuat&) const = default;
};

// A remote-call argument: the wire carries int32, float32 and string only.
using Arg = std::variant<int32_t, float, std::string>;
using Args = std::vector<Arg>;

// A custom room property value: int or string.
using PropValue = std::variant<int32_t, std::string>;
struct Property {
  std::string key;
  PropValue value;
  bool operator==(const Property&) const = default;
};
using Properties = std::vector<Property>;

enum class LobbyType : uint8_t { Default = 0, SqlFilter = 1 };

// Who receives a remote call. All and AllBuffered run on the sender at once as well.
enum class Target : uint8_t { All = 0, AllBuffered = 1, Others = 2, OthersBuffered = 3, MasterClient = 4 };
constexpr uint8_t kTargetCount = 5;
inline bool isBuffered(Target t) { return t == Target::AllBuffered || t == Target::OthersBuffered; }
inline bool runsOnSender(Target t) { return t == Target::All || t == Target::AllBuffered; }

// Why a create or join was refused.
enum class JoinError : uint8_t {
  Full = 1,           // the room holds its maximum of players
  Gone = 2,           // no room of that name (never was, or emptied and removed)
  Closed = 3,         // the room is not open
  Exists = 4,         // create: a room of that name exists
  AlreadyInRoom = 5,  // leave the current room first
  Invalid = 6,        // create: bad settings (name, sizes)
  ServerFull = 7,     // create: the server's room limit is reached
  NoMatch = 8,        // join random: no room fits
};
const char* joinErrorName(JoinError e);

// Every message names its kind byte once (kKind); the encoder and the decoder both derive from
// it. Client to server: 1..63; server to client: 64 and up.
constexpr uint8_t kServerKindBase = 64;

// ---- client to server ----
struct Hello {
  static constexpr uint8_t kKind = 1;
  uint16_t version = kProtocolVersion;
  std::string nickName;
};
struct SetNickName {
  static constexpr uint8_t kKind = 2;
  std::string nickName;
};
struct JoinLobby {
  static constexpr uint8_t kKind = 3;
  std::string lobby;
  LobbyType type = LobbyType::SqlFilter;
};
struct GetRoomList {
  static constexpr uint8_t kKind = 4;
  std::string lobby;
  std::string filter;
};
struct CreateRoom {
  static constexpr uint8_t kKind = 5;
  std::string lobby;
  std::string name;
  uint8_t maxPlayers = 0;  // 0: the server's own limit
  bool isVisible = true;
  bool isOpen = true;
  Properties properties;
  std::vector<std::string> lobbyProperties;  // keys shown in room lists and seen by filters
};
struct JoinRoom {
  static constexpr uint8_t kKind = 6;
  std::string name;
};
struct LeaveRoom {
  static constexpr uint8_t kKind = 7;
};
struct Rpc {
  static constexpr uint8_t kKind = 8;
  int32_t viewId = 0;
  std::string method;
  Target target = Target::All;
  Args args;
};
struct Instantiate {
  static constexpr uint8_t kKind = 9;
  int32_t viewId = 0;
  std::string templateName;
  NetVec3 position;
  NetQuat rotation;
  uint8_t group = 0;
};
struct Placement {
  static constexpr uint8_t kKind = 10;
  int32_t viewId = 0;
  NetVec3 position;
  NetQuat rotation;
};
// Joins the first visible, open, not full room of the lobby whose lobby properties match.
struct JoinRandomRoom {
  static constexpr uint8_t kKind = 11;
  std::string lobby;
  std::string filter;
};
// The master opens or closes its room, shows or hides it in room lists.
struct SetRoomFlags {
  static constexpr uint8_t kKind = 12;
  bool isOpen = true;
  bool isVisible = true;
};

// ---- server to client ----
struct Welcome {
  static constexpr uint8_t kKind = 64;
  uint16_t version = kProtocolVersion;
};
struct LobbyJoined {
  static constexpr uint8_t kKind = 65;
  std::string lobby;
};
struct RoomListEntry {
  std::string name;
  uint8_t playerCount = 0;
  uint8_t maxPlayers = 0;
  Properties properties;  // the lobby-visible ones only
  bool operator==(const RoomListEntry&) const = default;
};
struct RoomList {
  static constexpr uint8_t kKind = 66;
  std::string lobby;
  std::vector<RoomListEntry> rooms;
};
struct RoomListFailed {
  static constexpr uint8_t kKind = 67;
  std::string reason;
};
struct JoinFailed {
  static constexpr uint8_t kKind = 68;
  JoinError error = JoinError::Gone;
  std::string roomName;
};
struct PlayerInfo {
  int32_t actorNumber = 0;
  std::string nickName;
  bool operator==(const PlayerInfo&) const = default;
};
struct Joined {
  static constexpr uint8_t kKind = 69;
  std::string name;
  int32_t actorNumber = 0;
  int32_t masterActor = 0;
  uint8_t maxPlayers = 0;
  bool isVisible = true;
  bool isOpen = true;
  bool created = false;  // this client created the room
  Properties properties;
  std::vector<std::string> lobbyProperties;
  std::vector<PlayerInfo> players;  // everyone in the room, this client included
};
struct PlayerEntered {
  static constexpr uint8_t kKind = 70;
  PlayerInfo player;
};
struct PlayerLeft {
  static constexpr uint8_t kKind = 71;
  int32_t actorNumber = 0;
};
struct MasterChanged {
  static constexpr uint8_t kKind = 72;
  int32_t actorNumber = 0;
};
struct NickChanged {
  static constexpr uint8_t kKind = 73;
  int32_t actorNumber = 0;
  std::string nickName;
};
struct RpcEvent {
  static constexpr uint8_t kKind = 74;
  int32_t sender = 0;
  int32_t viewId = 0;
  std::string method;
  Args args;
};
struct InstantiateEvent {
  static constexpr uint8_t kKind = 75;
  int32_t owner = 0;
  int32_t viewId = 0;
  std::string templateName;
  NetVec3 position;
  NetQuat rotation;
  uint8_t group = 0;
};
struct PlacementEvent {
  static constexpr uint8_t kKind = 76;
  int32_t sender = 0;
  int32_t viewId = 0;
  NetVec3 position;
  NetQuat rotation;
};
struct LeftRoom {
  static constexpr uint8_t kKind = 77;
};
struct RoomFlagsChanged {
  static constexpr uint8_t kKind = 78;
  bool isOpen = true;
  bool isVisible = true;
};

using Message =
    std::variant<Hello, SetNickName, JoinLobby, GetRoomList, CreateRoom, JoinRoom, LeaveRoom, Rpc, Instantiate,
                 Placement, JoinRandomRoom, SetRoomFlags,  // client to server
                 Welcome, LobbyJoined, RoomList, RoomListFailed, JoinFailed, Joined, PlayerEntered, PlayerLeft,
                 MasterChanged, NickChanged, RpcEvent, InstantiateEvent, PlacementEvent, LeftRoom, RoomFlagsChanged>;

// The kind byte of a message.
uint8_t kindOf(const Message& m);
// True for the kinds a client may send.
bool isClientMessage(const Message& m);

// Appends the message (kind byte and body, no frame length) to `w`.
void encode(const Message& m, ByteWriter& w);

// A decoded message, or why the bytes are not one: the reason code, and a line for the log.
struct Decoded {
  std::optional<Message> message;
  DropReason reason = DropReason::None;  // set when message is not
  std::string error;
};
// Decodes one message body (kind byte first). Every length, count and string is checked
// against the limits; trailing bytes are an error.
// `maxSize` is the sender's limit: kMaxMessageBytes from clients, kMaxServerMessageBytes from the server.
Decoded decode(const uint8_t* data, size_t size, size_t maxSize = kMaxMessageBytes);

// A remote call checked in place, without building it: the server's relay path, which copies
// the call's bytes into the RpcEvent it sends on.
struct RpcView {
  int32_t viewId = 0;
  Target target = Target::All;
  std::string_view method;
  const uint8_t* head = nullptr;  // view id and method, as encoded
  size_t headSize = 0;
  const uint8_t* args = nullptr;  // the argument list, as encoded
  size_t argsSize = 0;
};
// True when `data` is an Rpc message that decode() would accept (then `out` points into it);
// false for anything else, for which decode() gives the error.
bool viewRpc(const uint8_t* data, size_t size, RpcView& out);
// Appends the RpcEvent the server relays for `call`, stamped with `sender`.
void encodeRpcEvent(int32_t sender, const RpcView& call, ByteWriter& w);

}  // namespace pc::net
