/*
 * Turns messages into bytes and back, checking the bytes on the way in. Each message has one
 * fields() description, which encode() runs with a Writer and decode() with a Reader. decode()
 * picks the struct by its kind byte, fills it, and hands it over only if the reader is still ok
 * and no bytes remain; the reader carries the failure, so fields() needs no error returns.
 * viewRpc() and encodeRpcEvent() are a second path for remote calls that works on the raw bytes,
 * so it must follow the same layout as the Rpc and RpcEvent descriptions.
 */
#include "net/messages.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace pc::net {

// A value without a case of its own, such as JoinError(0), leaves the switch and gets "unknown".
// The names are string literals, so callers must not free them.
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

// Room flag bits, one definition for every message that carries them.
constexpr uint8_t kFlagVisible = 1;
constexpr uint8_t kFlagOpen = 2;
constexpr uint8_t kFlagCreated = 4;  // Joined only

// ---- the layout of every message, written once ----
// `io` is a Writer or a Reader: the same description encodes and decodes, so the two directions
// cannot disagree. Limits and names are what the reader checks and reports.

template <class IO>
void fields(IO& io, Hello& m) {
  // The order of calls is the order on the wire. Moving, adding or dropping one changes the format
  // for both directions, and a peer built with the old order would misread it.
  io.u16(m.version);
  io.str(m.nickName, kMaxNickNameBytes, "nick name");
}
template <class IO>
void fields(IO& io, SetNickName& m) {
  io.str(m.nickName, kMaxNickNameBytes, "nick name");
}
template <class IO>
void fields(IO& io, JoinLobby& m) {
  io.str(m.lobby, kMaxLobbyNameBytes, "lobby name");
  // The bounds are LobbyType's lowest and highest values; a new enumerator needs a higher bound,
  // or the reader refuses it.
  io.code(m.type, 0, 1, "lobby type");
}
template <class IO>
void fields(IO& io, GetRoomList& m) {
  io.str(m.lobby, kMaxLobbyNameBytes, "lobby name");
  io.str(m.filter, kMaxFilterBytes, "filter");
}
template <class IO>
void fields(IO& io, CreateRoom& m) {
  io.str(m.lobby, kMaxLobbyNameBytes, "lobby name");
  io.str(m.name, kMaxRoomNameBytes, "room name");
  io.u8(m.maxPlayers);
  // flags() takes a created argument for every message. Here it is a placeholder: the Writer
  // leaves its bit clear, and the Reader, told false, refuses a byte that has it set.
  bool created = false;
  io.flags(m.isVisible, m.isOpen, created, false);
  io.props(m.properties);
  io.keys(m.lobbyProperties);
}
template <class IO>
void fields(IO& io, JoinRoom& m) {
  io.str(m.name, kMaxRoomNameBytes, "room name");
}
template <class IO>
void fields(IO&, LeaveRoom&) {}
// viewRpc() walks this layout by hand, so a change here needs the same change there.
template <class IO>
void fields(IO& io, Rpc& m) {
  io.i32(m.viewId);
  io.str(m.method, kMaxMethodNameBytes, "method name");
  io.code(m.target, 0, kTargetCount - 1, "target");
  io.args(m.args);
}
template <class IO>
void fields(IO& io, Instantiate& m) {
  io.i32(m.viewId);
  io.str(m.templateName, kMaxTemplateNameBytes, "template name");
  io.vec3(m.position);
  io.quat(m.rotation);
  io.u8(m.group);
}
template <class IO>
void fields(IO& io, Placement& m) {
  io.i32(m.viewId);
  io.vec3(m.position);
  io.quat(m.rotation);
}
template <class IO>
void fields(IO& io, JoinRandomRoom& m) {
  io.str(m.lobby, kMaxLobbyNameBytes, "lobby name");
  io.str(m.filter, kMaxFilterBytes, "filter");
}
template <class IO>
void fields(IO& io, SetRoomFlags& m) {
  bool created = false;
  io.flags(m.isVisible, m.isOpen, created, false);
}
template <class IO>
void fields(IO& io, Welcome& m) {
  io.u16(m.version);
}
template <class IO>
void fields(IO& io, LobbyJoined& m) {
  io.str(m.lobby, kMaxLobbyNameBytes, "lobby name");
}
template <class IO>
void fields(IO& io, RoomListEntry& m) {
  io.str(m.name, kMaxRoomNameBytes, "room name");
  io.u8(m.playerCount);
  io.u8(m.maxPlayers);
  io.props(m.properties);
}
template <class IO>
void fields(IO& io, RoomList& m) {
  io.str(m.lobby, kMaxLobbyNameBytes, "lobby name");
  // The count is not the only bound: in a message of kMaxServerMessageBytes, 16382 bytes, 200
  // rooms can average only about 81 bytes each.
  io.list(m.rooms, kMaxRoomsListed, "rooms listed");
}
template <class IO>
void fields(IO& io, RoomListFailed& m) {
  io.str(m.reason, kMaxReasonBytes, "reason");
}
template <class IO>
void fields(IO& io, JoinFailed& m) {
  // JoinError starts at 1, so a zero byte is refused.
  io.code(m.error, uint8_t(JoinError::Full), uint8_t(JoinError::NoMatch), "join error");
  io.str(m.roomName, kMaxRoomNameBytes, "room name");
}
template <class IO>
void fields(IO& io, PlayerInfo& m) {
  io.i32(m.actorNumber);
  io.str(m.nickName, kMaxNickNameBytes, "nick name");
}
template <class IO>
void fields(IO& io, Joined& m) {
  io.str(m.name, kMaxRoomNameBytes, "room name");
  io.i32(m.actorNumber);
  io.i32(m.masterActor);
  io.u8(m.maxPlayers);
  io.flags(m.isVisible, m.isOpen, m.created, true);
  io.props(m.properties);
  io.keys(m.lobbyProperties);
  // 255 is also the largest value the count byte can hold, so the count check cannot fail here.
  io.list(m.players, kMaxPlayersListed, "players listed");
}
template <class IO>
void fields(IO& io, PlayerEntered& m) {
  // The nested PlayerInfo adds just its own fields, with no kind byte.
  fields(io, m.player);
}
template <class IO>
void fields(IO& io, PlayerLeft& m) {
  io.i32(m.actorNumber);
}
template <class IO>
void fields(IO& io, MasterChanged& m) {
  io.i32(m.actorNumber);
}
template <class IO>
void fields(IO& io, NickChanged& m) {
  io.i32(m.actorNumber);
  io.str(m.nickName, kMaxNickNameBytes, "nick name");
}
// This is Rpc's layout without the target and with the sender in front, which lets
// encodeRpcEvent() reuse the encoded call.
template <class IO>
void fields(IO& io, RpcEvent& m) {
  io.i32(m.sender);
  io.i32(m.viewId);
  io.str(m.method, kMaxMethodNameBytes, "method name");
  io.args(m.args);
}
template <class IO>
void fields(IO& io, InstantiateEvent& m) {
  io.i32(m.owner);
  io.i32(m.viewId);
  io.str(m.templateName, kMaxTemplateNameBytes, "template name");
  io.vec3(m.position);
  io.quat(m.rotation);
  io.u8(m.group);
}
template <class IO>
void fields(IO& io, PlacementEvent& m) {
  io.i32(m.sender);
  io.i32(m.viewId);
  io.vec3(m.position);
  io.quat(m.rotation);
}
template <class IO>
void fields(IO&, LeftRoom&) {}
template <class IO>
void fields(IO& io, RoomFlagsChanged& m) {
  bool created = false;
  io.flags(m.isVisible, m.isOpen, created, false);
}

// Argument and property type bytes: the index of the value's alternative.
static_assert(std::is_same_v<std::variant_alternative_t<0, Arg>, int32_t> &&
              std::is_same_v<std::variant_alternative_t<1, Arg>, float> &&
              std::is_same_v<std::variant_alternative_t<2, Arg>, std::string>);
// The Reader compares type bytes with literal numbers, so reordering a variant would make it
// misread values. The two numberings differ: type 1 is a float among arguments but a string among
// properties.
static_assert(std::is_same_v<std::variant_alternative_t<0, PropValue>, int32_t> &&
              std::is_same_v<std::variant_alternative_t<1, PropValue>, std::string>);

// ---- writing ----
struct Writer {
  ByteWriter& w;
  void u8(const uint8_t& v) { w.u8(v); }
  void u16(const uint16_t& v) { w.u16(v); }
  void i32(const int32_t& v) { w.i32(v); }
  // The limit and the name are accepted only so that fields() can call a Writer and a Reader
  // alike. Nothing is checked when writing, so sizes must be within the limits beforehand.
  void str(const std::string& s, size_t, const char*) { w.str(s); }
  template <class E>
  void code(const E& v, unsigned, unsigned, const char*) {
    w.u8(uint8_t(v));
  }
  void flags(const bool& visible, const bool& open, const bool& created, bool) {
    // A visible, open room with created false gives 1 | 2 | 0 = 3.
    w.u8(uint8_t((visible ? kFlagVisible : 0) | (open ? kFlagOpen : 0) | (created ? kFlagCreated : 0)));
  }
  void vec3(const NetVec3& v) {
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
  }
  void quat(const NetQuat& q) {
    w.f32(q.x);
    w.f32(q.y);
    w.f32(q.z);
    w.f32(q.w);
  }
  void args(const Args& args) {
    w.u8(uint8_t(args.size()));
    for (const Arg& a : args) {
      // The type byte goes first because the reader must know what follows: the int 7 becomes type
      // 0 and then its four bytes.
      w.u8(uint8_t(a.index()));
      if (auto* i = std::get_if<int32_t>(&a))
        w.i32(*i);
      else if (auto* f = std::get_if<float>(&a))
        w.f32(*f);
      else
        w.str(std::get<std::string>(a));
    }
  }
  void props(const Properties& props) {
    w.u8(uint8_t(props.size()));
    for (const Property& p : props) {
      w.str(p.key);
      w.u8(uint8_t(p.value.index()));
      if (auto* i = std::get_if<int32_t>(&p.value))
        w.i32(*i);
      else
        w.str(std::get<std::string>(p.value));
    }
  }
  void keys(const std::vector<std::string>& keys) {
    w.u8(uint8_t(keys.size()));
    for (const auto& k : keys) w.str(k);
  }
  template <class T>
  void list(const std::vector<T>& items, size_t, const char*) {
    w.u8(uint8_t(items.size()));
    for (const T& item : items) fields(*this, const_cast<T&>(item));  // a Writer only reads
  }
};

// ---- reading ----
struct Reader {
  // Holds both the read position and the failure state. After a failure the values read mean
  // nothing, so the checks below ask ok() first.
  ByteReader r;

  void fail(DropReason why, std::string text) { r.fail(why, std::move(text)); }
  void u8(uint8_t& v) { v = r.u8(); }
  void u16(uint16_t& v) { v = r.u16(); }
  void i32(int32_t& v) { v = r.i32(); }
  void str(std::string& s, size_t maxBytes, const char* what) { s = r.str(maxBytes, what); }
  template <class E>
  void code(E& v, unsigned lo, unsigned hi, const char* what) {
    uint8_t b = r.u8();
    // For a Target the range is 0 to 4, so a 5 fails with "unknown target 5". v is assigned even
    // then, but decode() discards the message.
    if (r.ok() && (b < lo || b > hi))
      fail(DropReason::Malformed, std::string("unknown ") + what + " " + std::to_string(b));
    v = E(b);
  }
  void flags(bool& visible, bool& open, bool& created, bool mayBeCreated) {
    uint8_t f = r.u8();
    // The bits allowed depend on the message. A byte of 7 passes in Joined, but in
    // RoomFlagsChanged known is 3, bit 4 is left over and the message fails.
    uint8_t known = uint8_t(kFlagVisible | kFlagOpen | (mayBeCreated ? kFlagCreated : 0));
    if (r.ok() && (f & ~known)) fail(DropReason::Malformed, "unknown room flags " + std::to_string(f));
    visible = f & kFlagVisible;
    open = f & kFlagOpen;
    created = f & kFlagCreated;
  }
  float finite(const char* what) {
    float v = r.f32();
    // NaN and infinity are valid float bit patterns, so reading them succeeds and they must be
    // refused separately.
    if (r.ok() && !std::isfinite(v)) fail(DropReason::Malformed, std::string(what) + " is not a finite number");
    return v;
  }
  void vec3(NetVec3& v) {
    v.x = finite("position");
    v.y = finite("position");
    v.z = finite("position");
  }
  void quat(NetQuat& q) {
    q.x = finite("rotation");
    q.y = finite("rotation");
    q.z = finite("rotation");
    q.w = finite("rotation");
  }
  bool count(size_t& n, size_t max, DropReason why, const char* what) {
    n = r.u8();
    // The count is judged before any element is read: 17 arguments against a limit of 16 fail
    // here, and the caller returns without entering its loop.
    if (r.ok() && n > max) fail(why, "more than " + std::to_string(max) + " " + what);
    return r.ok();
  }
  void args(Args& out) {
    size_t n = 0;
    if (!count(n, kMaxArgs, DropReason::TooManyArgs, "arguments")) return;
    // n comes from the sender, so the loop also stops at the first failure instead of adding
    // elements for bytes that never came.
    for (size_t i = 0; i < n && r.ok(); ++i) {
      uint8_t t = r.u8();
      if (t == 0)
        out.emplace_back(r.i32());
      else if (t == 1)
        out.emplace_back(r.f32());
      else if (t == 2)
        out.emplace_back(r.str(kMaxStringArgBytes, "string argument"));
      else if (r.ok())
        fail(DropReason::Malformed, "unknown argument type " + std::to_string(t));
    }
  }
  void props(Properties& out) {
    size_t n = 0;
    if (!count(n, kMaxProperties, DropReason::Malformed, "properties")) return;
    for (size_t i = 0; i < n && r.ok(); ++i) {
      Property p;
      p.key = r.str(kMaxPropertyKeyBytes, "property key");
      uint8_t t = r.u8();
      if (t == 0)
        p.value = r.i32();
      else if (t == 1)
        p.value = r.str(kMaxPropertyValueBytes, "property value");
      else if (r.ok())
        fail(DropReason::Malformed, "unknown property type " + std::to_string(t));
      out.push_back(std::move(p));
    }
  }
  void keys(std::vector<std::string>& out) {
    size_t n = 0;
    if (!count(n, kMaxProperties, DropReason::Malformed, "lobby properties")) return;
    for (size_t i = 0; i < n && r.ok(); ++i) out.push_back(r.str(kMaxPropertyKeyBytes, "property key"));
  }
  template <class T>
  void list(std::vector<T>& out, size_t max, const char* what) {
    size_t n = 0;
    if (!count(n, max, DropReason::Malformed, what)) return;
    // Each element is created in the vector and filled in place, so a failure can leave a
    // half-read one at the end; decode() discards it with the message.
    for (size_t i = 0; i < n && r.ok(); ++i) fields(*this, out.emplace_back());
  }
};

// ---- kinds ----
template <size_t... I>
constexpr bool kindsAreSound(std::index_sequence<I...>) {
  // Evaluated at compile time. If two messages shared a kind byte, readKind() would pick the
  // earlier one in the variant and the other could never be decoded.
  constexpr uint8_t kinds[] = {std::variant_alternative_t<I, Message>::kKind...};
  for (size_t i = 0; i < sizeof...(I); ++i) {
    if (kinds[i] == 0) return false;
    for (size_t j = i + 1; j < sizeof...(I); ++j)
      if (kinds[i] == kinds[j]) return false;
  }
  return true;
}
static_assert(kindsAreSound(std::make_index_sequence<std::variant_size_v<Message>>()),
              "every message needs a kind byte of its own");

template <class T>
bool readAs(Reader& in, uint8_t kind, std::optional<Message>& out) {
  if (kind != T::kKind) return false;
  T m;
  fields(in, m);
  // The struct is stored even when a read failed; true means only that the kind matched.
  out = std::move(m);
  return true;
}
template <size_t... I>
std::optional<Message> readKind(Reader& in, uint8_t kind, std::index_sequence<I...>) {
  std::optional<Message> out;
  // The fold tries the alternatives in variant order and stops at the first match. A known kind
  // with a bad body therefore keeps its own error and is not reported as unknown.
  if (!(readAs<std::variant_alternative_t<I, Message>>(in, kind, out) || ...))
    in.fail(DropReason::Malformed, "unknown message kind " + std::to_string(kind));
  return out;
}

}  // namespace

uint8_t kindOf(const Message& m) {
  return std::visit([](const auto& v) { return std::decay_t<decltype(v)>::kKind; }, m);
}

bool isClientMessage(const Message& m) { return kindOf(m) < kServerKindBase; }

bool viewRpc(const uint8_t* d, size_t size, RpcView& out) {
  if (size < 1 || size > kMaxMessageBytes || d[0] != Rpc::kKind) return false;
  size_t pos = 1;
  // pos never passes size, because every advance follows a check; otherwise this unsigned
  // subtraction would wrap and let reads run past the end.
  auto need = [&](size_t k) { return size - pos >= k; };
  auto u16at = [&](size_t at) { return size_t(d[at]) | (size_t(d[at + 1]) << 8); };
  // Four bytes of view id and two of method length, which puts the method at index 7.
  if (!need(6)) return false;
  out.viewId = int32_t(uint32_t(d[1]) | uint32_t(d[2]) << 8 | uint32_t(d[3]) << 16 | uint32_t(d[4]) << 24);
  size_t mlen = u16at(5);
  pos = 7;
  if (mlen > kMaxMethodNameBytes || !need(mlen)) return false;
  // Points into d without copying, so the view is usable only while the caller's buffer lives
  // unchanged.
  out.method = std::string_view(reinterpret_cast<const char*>(d + pos), mlen);
  pos += mlen;
  out.head = d + 1;
  out.headSize = pos - 1;
  // Covers two bytes, the target and the argument count read just after it.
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
  // Leftover bytes are refused, as in decode(), so both give the same verdict on a call.
  if (pos != size) return false;
  out.argsSize = size_t(d + pos - out.args);
  return true;
}

// Skips the target byte between head and args. A call to "Go" without arguments is 11 bytes: head
// is 8 (view id 4, length 2, name 2) and args is 1, so the event takes 1 + 4 + 8 + 1 = 14.
void encodeRpcEvent(int32_t sender, const RpcView& call, ByteWriter& w) {
  w.u8(RpcEvent::kKind);
  w.i32(sender);
  w.bytes(call.head, call.headSize);
  w.bytes(call.args, call.argsSize);
}

void encode(const Message& m, ByteWriter& w) {
  Writer out{w};
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        w.u8(T::kKind);
        fields(out, const_cast<T&>(v));  // a Writer only reads
      },
      m);
}

Decoded decode(const uint8_t* data, size_t size, size_t maxSize) {
  Decoded out;
  // Must come first: the code below reads data[0] and computes size - 1, which would wrap at zero.
  if (size == 0) {
    out.reason = DropReason::Malformed;
    out.error = "empty message";
    return out;
  }
  if (size > maxSize) {
    out.reason = DropReason::Oversized;
    out.error = "message of " + std::to_string(size) + " bytes (limit " + std::to_string(maxSize) + ")";
    return out;
  }
  Reader in{ByteReader(data + 1, size - 1)};
  std::optional<Message> m = readKind(in, data[0], std::make_index_sequence<std::variant_size_v<Message>>());
  // Looked at only after a good read, since a failed one may stop early with bytes left, and its
  // own reason is the useful one.
  if (in.r.ok() && !in.r.atEnd()) in.fail(DropReason::Malformed, "trailing bytes after the message");
  if (!in.r.ok()) {
    out.reason = in.r.reason();
    out.error = in.r.error();
    return out;
  }
  out.message = std::move(m);
  return out;
}

}  // namespace pc::net
