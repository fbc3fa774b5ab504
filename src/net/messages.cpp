#include "net/messages.h"

#include <cmath>
#include <type_traits>

namespace pc::net {

const char* joinErrorName(JoinError e) {
  switch (e) {
    case JoinError::Full: return "full";
    case JoinError::Gone: return "gone";
    case JoinError::Closed: return "closed";
    case JoinError::Exists: return "exists";
    case JoinError::AlreadyInRoom: return "already in a room";
    case JoinError::Invalid: return "invalid settings";
    case JoinError::ServerFull: return "server full";
    case JoinError::NoMatch: return "no matching room";
  }
  return "unknown";
}

const char* dropReasonName(DropReason r) {
  switch (r) {
    case DropReason::None: return "none";
    case DropReason::Malformed: return "malformed message";
    case DropReason::Oversized: return "oversized message";
    case DropReason::TooManyArgs: return "too many arguments";
    case DropReason::StringTooLong: return "string too long";
    case DropReason::Flood: return "message flood";
    case DropReason::NotInRoom: return "not in a room";
    case DropReason::NotOwner: return "not the owner";
    case DropReason::BufferFull: return "room buffer full";
    case DropReason::Protocol: return "protocol violation";
    case DropReason::Shutdown: return "server shutting down";
  }
  return "unknown";
}

namespace {

constexpr size_t kClientKinds = 12;  // Hello .. SetRoomFlags are the first twelve alternatives
constexpr uint8_t kServerKindBase = 64;

uint8_t kindOf(size_t index) {
  return index < kClientKinds ? uint8_t(index + 1) : uint8_t(index - kClientKinds + kServerKindBase);
}

// ---- writing ----
void put(ByteWriter& w, const NetVec3& v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
}
void put(ByteWriter& w, const NetQuat& q) {
  w.f32(q.x);
  w.f32(q.y);
  w.f32(q.z);
  w.f32(q.w);
}
void put(ByteWriter& w, const Args& args) {
  w.u8(uint8_t(args.size()));
  for (const Arg& a : args) {
    w.u8(uint8_t(a.index()));
    if (auto* i = std::get_if<int32_t>(&a)) w.i32(*i);
    else if (auto* f = std::get_if<float>(&a)) w.f32(*f);
    else w.str(std::get<std::string>(a));
  }
}
void put(ByteWriter& w, const Properties& props) {
  w.u8(uint8_t(props.size()));
  for (const Property& p : props) {
    w.str(p.key);
    w.u8(uint8_t(p.value.index()));
    if (auto* i = std::get_if<int32_t>(&p.value)) w.i32(*i);
    else w.str(std::get<std::string>(p.value));
  }
}
void put(ByteWriter& w, const std::vector<std::string>& keys) {
  w.u8(uint8_t(keys.size()));
  for (const auto& k : keys) w.str(k);
}

void body(ByteWriter& w, const Hello& m) { w.u16(m.version); w.str(m.nickName); }
void body(ByteWriter& w, const SetNickName& m) { w.str(m.nickName); }
void body(ByteWriter& w, const JoinLobby& m) { w.str(m.lobby); w.u8(uint8_t(m.type)); }
void body(ByteWriter& w, const GetRoomList& m) { w.str(m.lobby); w.str(m.filter); }
void body(ByteWriter& w, const CreateRoom& m) {
  w.str(m.lobby);
  w.str(m.name);
  w.u8(m.maxPlayers);
  w.u8(uint8_t((m.isVisible ? 1 : 0) | (m.isOpen ? 2 : 0)));
  put(w, m.properties);
  put(w, m.lobbyProperties);
}
void body(ByteWriter& w, const JoinRoom& m) { w.str(m.name); }
void body(ByteWriter&, const LeaveRoom&) {}
void body(ByteWriter& w, const Rpc& m) {
  w.i32(m.viewId);
  w.str(m.method);
  w.u8(uint8_t(m.target));
  put(w, m.args);
}
void body(ByteWriter& w, const Instantiate& m) {
  w.i32(m.viewId);
  w.str(m.templateName);
  put(w, m.position);
  put(w, m.rotation);
  w.u8(m.group);
}
void body(ByteWriter& w, const Placement& m) { w.i32(m.viewId); put(w, m.position); put(w, m.rotation); }
void body(ByteWriter& w, const JoinRandomRoom& m) { w.str(m.lobby); w.str(m.filter); }
void body(ByteWriter& w, const SetRoomFlags& m) { w.u8(uint8_t((m.isVisible ? 1 : 0) | (m.isOpen ? 2 : 0))); }
void body(ByteWriter& w, const RoomFlagsChanged& m) { w.u8(uint8_t((m.isVisible ? 1 : 0) | (m.isOpen ? 2 : 0))); }
void body(ByteWriter& w, const Welcome& m) { w.u16(m.version); }
void body(ByteWriter& w, const LobbyJoined& m) { w.str(m.lobby); }
void body(ByteWriter& w, const RoomList& m) {
  w.str(m.lobby);
  w.u8(uint8_t(m.rooms.size()));
  for (const auto& r : m.rooms) {
    w.str(r.name);
    w.u8(r.playerCount);
    w.u8(r.maxPlayers);
    put(w, r.properties);
  }
}
void body(ByteWriter& w, const RoomListFailed& m) { w.str(m.reason); }
void body(ByteWriter& w, const JoinFailed& m) { w.u8(uint8_t(m.error)); w.str(m.roomName); }
void body(ByteWriter& w, const Joined& m) {
  w.str(m.name);
  w.i32(m.actorNumber);
  w.i32(m.masterActor);
  w.u8(m.maxPlayers);
  w.u8(uint8_t((m.isVisible ? 1 : 0) | (m.isOpen ? 2 : 0) | (m.created ? 4 : 0)));
  put(w, m.properties);
  put(w, m.lobbyProperties);
  w.u8(uint8_t(m.players.size()));
  for (const auto& p : m.players) {
    w.i32(p.actorNumber);
    w.str(p.nickName);
  }
}
void body(ByteWriter& w, const PlayerEntered& m) { w.i32(m.player.actorNumber); w.str(m.player.nickName); }
void body(ByteWriter& w, const PlayerLeft& m) { w.i32(m.actorNumber); }
void body(ByteWriter& w, const MasterChanged& m) { w.i32(m.actorNumber); }
void body(ByteWriter& w, const NickChanged& m) { w.i32(m.actorNumber); w.str(m.nickName); }
void body(ByteWriter& w, const RpcEvent& m) {
  w.i32(m.sender);
  w.i32(m.viewId);
  w.str(m.method);
  put(w, m.args);
}
void body(ByteWriter& w, const InstantiateEvent& m) {
  w.i32(m.owner);
  w.i32(m.viewId);
  w.str(m.templateName);
  put(w, m.position);
  put(w, m.rotation);
  w.u8(m.group);
}
void body(ByteWriter& w, const PlacementEvent& m) {
  w.i32(m.sender);
  w.i32(m.viewId);
  put(w, m.position);
  put(w, m.rotation);
}
void body(ByteWriter&, const LeftRoom&) {}

// ---- reading ----
struct In {
  ByteReader r;
  DropReason reason = DropReason::None;

  void fail(DropReason why, std::string text) {
    if (r.ok()) reason = why;
    r.fail(std::move(text));
  }
  std::string str(size_t maxBytes, const char* what) {
    if (!r.ok()) return {};
    // Peek the length so an over-long string gets its own reason.
    std::string s = r.str(maxBytes, what);
    if (!r.ok() && reason == DropReason::None)
      reason = r.error().find("longer than") != std::string::npos ? DropReason::StringTooLong : DropReason::Malformed;
    return s;
  }
  float finite(const char* what) {
    float v = r.f32();
    if (r.ok() && !std::isfinite(v)) fail(DropReason::Malformed, std::string(what) + " is not a finite number");
    return v;
  }
  NetVec3 vec3() { return {finite("position"), finite("position"), finite("position")}; }
  NetQuat quat() {
    NetQuat q{finite("rotation"), finite("rotation"), finite("rotation"), finite("rotation")};
    return q;
  }
  Args args() {
    Args out;
    uint8_t n = r.u8();
    if (n > kMaxArgs) {
      fail(DropReason::TooManyArgs, "more than " + std::to_string(kMaxArgs) + " arguments");
      return out;
    }
    for (uint8_t i = 0; i < n && r.ok(); ++i) {
      uint8_t t = r.u8();
      if (t == 0) out.emplace_back(r.i32());
      else if (t == 1) out.emplace_back(r.f32());
      else if (t == 2) out.emplace_back(str(kMaxStringArgBytes, "string argument"));
      else fail(DropReason::Malformed, "unknown argument type " + std::to_string(t));
    }
    return out;
  }
  Properties props() {
    Properties out;
    uint8_t n = r.u8();
    if (n > kMaxProperties) {
      fail(DropReason::Malformed, "more than " + std::to_string(kMaxProperties) + " properties");
      return out;
    }
    for (uint8_t i = 0; i < n && r.ok(); ++i) {
      Property p;
      p.key = str(kMaxPropertyKeyBytes, "property key");
      uint8_t t = r.u8();
      if (t == 0) p.value = r.i32();
      else if (t == 1) p.value = str(kMaxPropertyValueBytes, "property value");
      else fail(DropReason::Malformed, "unknown property type " + std::to_string(t));
      out.push_back(std::move(p));
    }
    return out;
  }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    uint8_t n = r.u8();
    if (n > kMaxProperties) {
      fail(DropReason::Malformed, "more than " + std::to_string(kMaxProperties) + " lobby properties");
      return out;
    }
    for (uint8_t i = 0; i < n && r.ok(); ++i) out.push_back(str(kMaxPropertyKeyBytes, "property key"));
    return out;
  }
  Target target() {
    uint8_t t = r.u8();
    if (r.ok() && t >= kTargetCount) fail(DropReason::Malformed, "unknown target " + std::to_string(t));
    return Target(t);
  }
};

Message read(In& in, uint8_t kind) {
  ByteReader& r = in.r;
  switch (kind) {
    case 1: { Hello m; m.version = r.u16(); m.nickName = in.str(kMaxNickNameBytes, "nick name"); return m; }
    case 2: { SetNickName m; m.nickName = in.str(kMaxNickNameBytes, "nick name"); return m; }
    case 3: {
      JoinLobby m;
      m.lobby = in.str(kMaxLobbyNameBytes, "lobby name");
      uint8_t t = r.u8();
      if (r.ok() && t > 1) in.fail(DropReason::Malformed, "unknown lobby type");
      m.type = LobbyType(t);
      return m;
    }
    case 4: {
      GetRoomList m;
      m.lobby = in.str(kMaxLobbyNameBytes, "lobby name");
      m.filter = in.str(kMaxFilterBytes, "filter");
      return m;
    }
    case 5: {
      CreateRoom m;
      m.lobby = in.str(kMaxLobbyNameBytes, "lobby name");
      m.name = in.str(kMaxRoomNameBytes, "room name");
      m.maxPlayers = r.u8();
      uint8_t f = r.u8();
      m.isVisible = f & 1;
      m.isOpen = f & 2;
      m.properties = in.props();
      m.lobbyProperties = in.keys();
      return m;
    }
    case 6: { JoinRoom m; m.name = in.str(kMaxRoomNameBytes, "room name"); return m; }
    case 7: return LeaveRoom{};
    case 8: {
      Rpc m;
      m.viewId = r.i32();
      m.method = in.str(kMaxMethodNameBytes, "method name");
      m.target = in.target();
      m.args = in.args();
      return m;
    }
    case 9: {
      Instantiate m;
      m.viewId = r.i32();
      m.templateName = in.str(kMaxTemplateNameBytes, "template name");
      m.position = in.vec3();
      m.rotation = in.quat();
      m.group = r.u8();
      return m;
    }
    case 10: { Placement m; m.viewId = r.i32(); m.position = in.vec3(); m.rotation = in.quat(); return m; }
    case 11: {
      JoinRandomRoom m;
      m.lobby = in.str(kMaxLobbyNameBytes, "lobby name");
      m.filter = in.str(kMaxFilterBytes, "filter");
      return m;
    }
    case 12: {
      uint8_t f = r.u8();
      return SetRoomFlags{bool(f & 2), bool(f & 1)};
    }
    case 78: {
      uint8_t f = r.u8();
      return RoomFlagsChanged{bool(f & 2), bool(f & 1)};
    }
    case 64: { Welcome m; m.version = r.u16(); return m; }
    case 65: { LobbyJoined m; m.lobby = in.str(kMaxLobbyNameBytes, "lobby name"); return m; }
    case 66: {
      RoomList m;
      m.lobby = in.str(kMaxLobbyNameBytes, "lobby name");
      uint8_t n = r.u8();
      if (n > kMaxRoomsListed) in.fail(DropReason::Malformed, "too many rooms listed");
      for (uint8_t i = 0; i < n && r.ok(); ++i) {
        RoomListEntry e;
        e.name = in.str(kMaxRoomNameBytes, "room name");
        e.playerCount = r.u8();
        e.maxPlayers = r.u8();
        e.properties = in.props();
        m.rooms.push_back(std::move(e));
      }
      return m;
    }
    case 67: { RoomListFailed m; m.reason = in.str(kMaxReasonBytes, "reason"); return m; }
    case 68: {
      JoinFailed m;
      uint8_t e = r.u8();
      if (r.ok() && (e < 1 || e > 8)) in.fail(DropReason::Malformed, "unknown join error");
      m.error = JoinError(e);
      m.roomName = in.str(kMaxRoomNameBytes, "room name");
      return m;
    }
    case 69: {
      Joined m;
      m.name = in.str(kMaxRoomNameBytes, "room name");
      m.actorNumber = r.i32();
      m.masterActor = r.i32();
      m.maxPlayers = r.u8();
      uint8_t f = r.u8();
      m.isVisible = f & 1;
      m.isOpen = f & 2;
      m.created = f & 4;
      m.properties = in.props();
      m.lobbyProperties = in.keys();
      uint8_t n = r.u8();
      for (uint8_t i = 0; i < n && r.ok(); ++i) {
        PlayerInfo p;
        p.actorNumber = r.i32();
        p.nickName = in.str(kMaxNickNameBytes, "nick name");
        m.players.push_back(std::move(p));
      }
      return m;
    }
    case 70: {
      PlayerEntered m;
      m.player.actorNumber = r.i32();
      m.player.nickName = in.str(kMaxNickNameBytes, "nick name");
      return m;
    }
    case 71: { PlayerLeft m; m.actorNumber = r.i32(); return m; }
    case 72: { MasterChanged m; m.actorNumber = r.i32(); return m; }
    case 73: { NickChanged m; m.actorNumber = r.i32(); m.nickName = in.str(kMaxNickNameBytes, "nick name"); return m; }
    case 74: {
      RpcEvent m;
      m.sender = r.i32();
      m.viewId = r.i32();
      m.method = in.str(kMaxMethodNameBytes, "method name");
      m.args = in.args();
      return m;
    }
    case 75: {
      InstantiateEvent m;
      m.owner = r.i32();
      m.viewId = r.i32();
      m.templateName = in.str(kMaxTemplateNameBytes, "template name");
      m.position = in.vec3();
      m.rotation = in.quat();
      m.group = r.u8();
      return m;
    }
    case 76: {
      PlacementEvent m;
      m.sender = r.i32();
      m.viewId = r.i32();
      m.position = in.vec3();
      m.rotation = in.quat();
      return m;
    }
    case 77: return LeftRoom{};
    default:
      in.fail(DropReason::Malformed, "unknown message kind " + std::to_string(kind));
      return LeaveRoom{};
  }
}

}  // namespace

bool isClientMessage(const Message& m) { return m.index() < kClientKinds; }

namespace {
template <class T, class V>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::variant<Ts...>> {
  static constexpr size_t value() {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    for (size_t i = 0; i < sizeof...(Ts); ++i)
      if (same[i]) return i;
    return sizeof...(Ts);
  }
};
template <class T>
constexpr uint8_t kindByte() {
  return kindOf(IndexOf<T, Message>::value());
}
}  // namespace

bool viewRpc(const uint8_t* d, size_t size, RpcView& out) {
  if (size < 1 || size > kMaxMessageBytes || d[0] != kindByte<Rpc>()) return false;
  size_t pos = 1;
  auto need = [&](size_t k) { return size - pos >= k; };
  auto u16at = [&](size_t at) { return size_t(d[at]) | (size_t(d[at + 1]) << 8); };
  if (!need(6)) return false;
  out.viewId = int32_t(uint32_t(d[1]) | uint32_t(d[2]) << 8 | uint32_t(d[3]) << 16 | uint32_t(d[4]) << 24);
  size_t mlen = u16at(5);
  pos = 7;
  if (mlen > kMaxMethodNameBytes || !need(mlen)) return false;
  out.method = std::string_view(reinterpret_cast<const char*>(d + pos), mlen);
  pos += mlen;
  out.head = d + 1;
  out.headSize = pos - 1;
  if (!need(2) || d[pos] >= kTargetCount) return false;
  out.target = Target(d[pos++]);
  out.args = d + pos;
  size_t argc = d[pos++];
  if (argc > kMaxArgs) return false;
  for (size_t i = 0; i < argc; ++i) {
    if (!need(1)) return false;
    uint8_t t = d[pos++];
    if (t == 0 || t == 1) {
      if (!need(4)) return false;
      pos += 4;
    } else if (t == 2) {
      if (!need(2)) return false;
      size_t n = u16at(pos);
      pos += 2;
      if (n > kMaxStringArgBytes || !need(n)) return false;
      pos += n;
    } else {
      return false;
    }
  }
  if (pos != size) return false;
  out.argsSize = size_t(d + pos - out.args);
  return true;
}

void encodeRpcEvent(int32_t sender, const RpcView& call, ByteWriter& w) {
  w.u8(kindByte<RpcEvent>());
  w.i32(sender);
  w.bytes(call.head, call.headSize);
  w.bytes(call.args, call.argsSize);
}

void encode(const Message& m, ByteWriter& w) {
  w.u8(kindOf(m.index()));
  std::visit([&](const auto& v) { body(w, v); }, m);
}

Decoded decode(const uint8_t* data, size_t size, size_t maxSize) {
  Decoded out;
  if (size == 0) {
    out.error = "empty message";
    out.reason = DropReason::Malformed;
    return out;
  }
  if (size > maxSize) {
    out.error = "message of " + std::to_string(size) + " bytes (limit " + std::to_string(maxSize) + ")";
    out.reason = DropReason::Oversized;
    return out;
  }
  In in{ByteReader(data + 1, size - 1)};
  Message m = read(in, data[0]);
  if (in.r.ok() && !in.r.atEnd()) in.fail(DropReason::Malformed, "trailing bytes after the message");
  if (!in.r.ok()) {
    out.error = in.r.error();
    out.reason = in.reason == DropReason::None ? DropReason::Malformed : in.reason;
    return out;
  }
  out.message = std::move(m);
  return out;
}

}  // namespace pc::net
