/*
 * Keeps the peers, lobbies and rooms of the service and relays messages between the members of a
 * room. The listener reports connections, packets and time; received() splits a packet into
 * messages, onFrame() checks each against the sender's budget, and onRpc() or handle() acts on it.
 * A refusal goes through drop(), which marks the peer but leaves its record to the outermost
 * caller to erase, so references to it hold up the call chain. scratch_ is one shared encoding
 * buffer that the next encode overwrites. Nothing here locks, so calls must not overlap.
 */
#include "server/rooms/room_service.h"

#include <algorithm>
#include <cstdio>

#include "net/room_filter.h"

namespace pc::rooms {

using namespace pc::net;

// One connection's state. A room's members point here directly, so a peer has to leave its room
// before its record is erased.
struct RoomService::Peer {
  PeerId id = 0;
  bool welcomed = false;
  std::string nick;
  std::string lobby;
  // Null outside a room; actor is 0 then.
  Room* room = nullptr;
  int32_t actor = 0;
  double tokens = 0;
  // Negative until the first packet, which starts the refill clock.
  double lastRefill = -1;
  double listTokens = 0;
  double listRefill = -1;
  std::string address;
  // Set by drop() while callers still hold the record; it tells them to stop and erase it.
  bool dropped = false;
};

// A room exists while it has members: leaveRoom() deletes it with the last one. Lobbies point to
// it directly.
struct RoomService::Room {
  struct Member {
    int32_t actor;
    Peer* peer;
  };
  struct Object {
    int32_t owner;
    std::string templateName;
    NetVec3 position;
    NetQuat rotation;
    uint8_t group;
  };
  // One replayed entry: a buffered call (its encoded RpcEvent) or an object's creation, which is
  // encoded at replay time so a late joiner sees the object where it is now.
  struct Buffered {
    int32_t objectView = 0;  // 0 for a call
    int32_t sender = 0;
    std::vector<uint8_t> call;
  };

  std::string name;
  std::string lobby;
  uint8_t maxPlayers = 0;
  bool isVisible = true;
  bool isOpen = true;
  Properties properties;
  std::vector<std::string> lobbyKeys;
  Properties lobbyProperties;  // the subset of properties named by lobbyKeys
  // Numbers are not reused within a room, so a buffered call still names its sender after that
  // player has left.
  int32_t nextActor = 1;
  // 0 only until the first member enters.
  int32_t master = 0;
  std::vector<Member> members;  // ascending actor numbers (actors only grow)
  std::map<int32_t, Object> objects;
  // Oldest first, calls and creations mixed, because replay has to follow the order in which they
  // were sent. Creations are not part of the two totals below.
  std::vector<Buffered> buffer;
  size_t bufferedCalls = 0;
  size_t bufferedBytes = 0;
  // What each sender has stored: every sender gets an equal share of the room's buffer.
  struct Share {
    size_t calls = 0;
    size_t bytes = 0;
  };
  // Keyed by actor number. An entry outlasts its actor's stay, since makeBufferRoom() still
  // subtracts from it when it discards that actor's calls.
  std::map<int32_t, Share> stored;
  bool isMember(int32_t actor) const {
    for (const Member& m : members)
      if (m.actor == actor) return true;
    return false;
  }
};

namespace {
// Names in log lines come from clients: control characters would forge lines of their own.
std::string printable(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return s;
}

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
// there and pass for control characters.
bool hasControlCharacters(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// Compiled filters kept at once; past this the cache starts over.
constexpr size_t kFilterCacheSize = 256;
}  // namespace

// `out` has to outlive the service. A null `log` turns the log lines off.
RoomService::RoomService(ServiceLimits limits, Outbox& out, Log* log) : limits_(limits), out_(out), log_(log) {}

RoomService::~RoomService() = default;

// Registers a peer and starts its hello deadline. One refused for its address gets no record, so
// later calls with its id find nothing and return. An empty address is not counted.
void RoomService::connected(PeerId id, double now, const std::string& address) {
  if (!address.empty() && limits_.maxPeersPerAddress > 0) {
    // A new address starts at 0 and the limit is at least 1 here, so a refusal cannot leave an
    // unused entry behind. With a limit of 4, the fifth connection is refused.
    size_t& count = peersPerAddress_[address];
    if (count >= limits_.maxPeersPerAddress) {
      ++counters_.drops;
      if (log_)
        log_->warn("rooms", "refusing peer " + std::to_string(id) + " from " + printable(address) + ": more than " +
                                std::to_string(limits_.maxPeersPerAddress) + " connections from one address");
      out_.drop(id, DropReason::Flood);
      return;
    }
    ++count;
  }
  auto p = std::make_unique<Peer>();
  p->id = id;
  // Both budgets start full, so a new client may send a burst at once.
  p->tokens = limits_.messageBurst;
  p->listTokens = limits_.listBurst;
  p->address = address;
  peers_[id] = std::move(p);
  // A negative `now` means the caller has no time to give, and the last tick's stands in. As the
  // timeout is the same for each peer, deadlines queue up in order while time does not run
  // backwards, and tick() need only look at the front.
  helloDeadlines_.emplace_back((now < 0 ? lastTick_ : now) + limits_.helloTimeoutSeconds, id);
}

void RoomService::tick(double now) {
  lastTick_ = now;
  while (!helloDeadlines_.empty() && helloDeadlines_.front().first <= now) {
    PeerId id = helloDeadlines_.front().second;
    helloDeadlines_.pop_front();
    auto it = peers_.find(id);
    // Entries are not taken out when a peer leaves or says hello, so those are passed over here.
    if (it == peers_.end() || it->second->welcomed) continue;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limits_.helloTimeoutSeconds);
    drop(*it->second, DropReason::Protocol, std::string("no hello within ") + seconds + " s");
    erasePeer(it);
  }
}

// Expects the peer to be out of its room already. The address entry goes when its count reaches 0,
// so the map does not grow with each address seen.
void RoomService::erasePeer(std::unordered_map<PeerId, std::unique_ptr<Peer>>::iterator it) {
  const std::string& address = it->second->address;
  if (!address.empty()) {
    auto a = peersPerAddress_.find(address);
    if (a != peersPerAddress_.end() && --a->second == 0) peersPerAddress_.erase(a);
  }
  // Has to come last: `address` refers into the record this destroys.
  peers_.erase(it);
}

// For a peer the listener lost: no drop is counted or sent. An id already dropped is no longer on
// record, so a late report changes nothing.
void RoomService::disconnected(PeerId id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  leaveRoom(*it->second);
  erasePeer(it);
}

// Lets the listener drop a peer for something the service did not see itself, such as an oversized
// packet.
void RoomService::refused(PeerId id, DropReason why, const std::string& detail) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  drop(*it->second, why, detail);
  erasePeer(it);
}

// Logs, takes the peer out of its room and has the outbox disconnect it. The flag makes a second
// call return at once, so a peer counts as one drop with the first reason. The record stays: the
// caller must erase it once it is done with `p`.
void RoomService::drop(Peer& p, DropReason why, const std::string& detail) {
  if (p.dropped) return;
  p.dropped = true;
  ++counters_.drops;
  if (log_)
    log_->warn("rooms", "dropping peer " + std::to_string(p.id) +
                            (p.nick.empty() ? "" : " (" + printable(p.nick) + ")") + ": " + dropReasonName(why) +
                            (detail.empty() ? "" : ": " + printable(detail)));
  leaveRoom(p);
  out_.drop(p.id, why);
}

void RoomService::received(PeerId id, uint8_t channel, const uint8_t* data, size_t size, double now) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Peer& p = *it->second;
  // Kept for the handlers further down, which charge room lists by the time of this packet.
  now_ = now;
  if (p.lastRefill < 0) p.lastRefill = now;
  // The budget refills with time up to the burst. At 50 messages/s and a burst of 100, a peer with
  // 20 left has 45 after half a second, and 100, not 120, after two.
  p.tokens = std::min(limits_.messageBurst, p.tokens + (now - p.lastRefill) * limits_.messagesPerSecond);
  p.lastRefill = now;

  // One pointer captured: the callable fits std::function's own storage (no allocation a packet).
  struct Frame {
    RoomService* self;
    Peer* peer;
    uint8_t channel;
  } frame{this, &p, channel};
  FrameError fe = forEachFrame(data, size, kMaxMessageBytes, [&frame](const uint8_t* msg, size_t len) {
    return frame.self->onFrame(*frame.peer, frame.channel, msg, len);
  });
  // A handler may have dropped the peer already; its reason then stands.
  if (fe && !p.dropped) drop(p, fe.reason, fe.text);
  // Only now may the record go, as `p` and `frame` refer to it until here.
  if (p.dropped) erasePeer(it);
}

// Returns false once the peer has been dropped.
bool RoomService::onFrame(Peer& p, uint8_t channel, const uint8_t* msg, size_t len) {
  ++counters_.messagesIn;
  // Charged before decoding, so a message over the budget costs no parsing, while a malformed one
  // still uses a token.
  if (p.tokens < 1) {
    drop(p, DropReason::Flood, "more than " + std::to_string(int64_t(limits_.messagesPerSecond)) + " messages/s");
    return false;
  }
  p.tokens -= 1;
  // Remote calls, nearly all of the traffic, are checked and relayed without being built.
  RpcView call;
  // A call that viewRpc() refuses falls through to decode(), which supplies the reason for the
  // drop. So does one sent before the hello, which handle() then refuses.
  if (channel == kChannelReliable && p.welcomed && viewRpc(msg, len, call)) return onRpc(p, call) && !p.dropped;
  Decoded d = decode(msg, len);
  if (!d.message) {
    drop(p, d.reason, d.error);
    return false;
  }
  if (!isClientMessage(*d.message)) {
    drop(p, DropReason::Protocol, "a server message kind from a client");
    return false;
  }
  bool placement = std::holds_alternative<Placement>(*d.message);
  // Checked both ways: a placement on another channel is refused, and so is any other kind on the
  // placement channel.
  if (placement != (channel == kChannelPlacement)) {
    drop(p, DropReason::Protocol, "message on the wrong channel");
    return false;
  }
  return handle(p, std::move(*d.message)) && !p.dropped;
}

// Before the hello no other message is accepted, and after it no second one. Requests that merely
// fail are answered and return true; false means the peer was dropped.
bool RoomService::handle(Peer& p, Message&& m) {
  if (!p.welcomed) {
    auto* h = std::get_if<Hello>(&m);
    if (!h) {
      drop(p, DropReason::Protocol, "no hello first");
      return false;
    }
    if (h->version != kProtocolVersion) {
      drop(p, DropReason::Protocol, "protocol version " + std::to_string(h->version));
      return false;
    }
    if (hasControlCharacters(h->nickName)) {
      drop(p, DropReason::Malformed, "nick name with control characters");
      return false;
    }
    // Also ends the wait for the hello: tick() skips welcomed peers.
    p.welcomed = true;
    p.nick = h->nickName;
    sendTo(p.id, Welcome{});
    return true;
  }
  if (std::holds_alternative<Hello>(m)) {
    drop(p, DropReason::Protocol, "second hello");
    return false;
  }
  if (auto* n = std::get_if<SetNickName>(&m)) {
    if (hasControlCharacters(n->nickName)) {
      drop(p, DropReason::Malformed, "nick name with control characters");
      return false;
    }
    p.nick = n->nickName;
    if (p.room) {
      scratch_.clear();
      encode(NickChanged{p.actor, p.nick}, scratch_);
      fanOut(*p.room, p.id, kChannelReliable);
    }
  } else if (auto* jl = std::get_if<JoinLobby>(&m)) {
    // Lobbies are kept while they hold rooms (or were declared, up to a bound): names that
    // clients invent cannot grow the server without limit.
    if (lobbies_.count(jl->lobby) || lobbies_.size() < limits_.maxRooms) lobbyNamed(jl->lobby, jl->type);
    // Set even if the bound kept the lobby from being recorded. A room list there comes back
    // empty, and onCreate() would add the lobby.
    p.lobby = jl->lobby;
    sendTo(p.id, LobbyJoined{jl->lobby});
  } else if (auto* gl = std::get_if<GetRoomList>(&m)) {
    onRoomList(p, *gl);
  } else if (auto* cr = std::get_if<CreateRoom>(&m)) {
    onCreate(p, std::move(*cr));
  } else if (auto* jr = std::get_if<JoinRoom>(&m)) {
    onJoin(p, jr->name);
  } else if (auto* jrr = std::get_if<JoinRandomRoom>(&m)) {
    onJoinRandom(p, *jrr);
  } else if (auto* sf = std::get_if<SetRoomFlags>(&m)) {
    onSetFlags(p, *sf);
  } else if (std::holds_alternative<LeaveRoom>(m)) {
    leaveRoom(p);
    // Sent even if the peer was in no room, where leaveRoom() does nothing.
    sendTo(p.id, LeftRoom{});
  } else if (std::holds_alternative<Rpc>(m)) {
    // Only a call that the in-place check refused gets here, and decode() accepted it: the two
    // checks disagree, which the fuzz target guards against.
    drop(p, DropReason::Malformed, "remote call refused by the relay check");
    return false;
  } else if (auto* in = std::get_if<Instantiate>(&m)) {
    return onInstantiate(p, std::move(*in));
  } else if (auto* pl = std::get_if<Placement>(&m)) {
    onPlacement(p, *pl);
  }
  return true;
}

// An existing lobby keeps its type; `typeIfNew` counts only for one added here.
RoomService::Lobby& RoomService::lobbyNamed(const std::string& name, LobbyType typeIfNew) {
  auto it = lobbies_.find(name);
  if (it == lobbies_.end()) {
    it = lobbies_.emplace(name, Lobby{}).first;
    it->second.type = name.empty() ? LobbyType::Default : typeIfNew;  // "" is the default lobby
  }
  return it->second;
}

void RoomService::onRoomList(Peer& p, const GetRoomList& m) {
  // An empty name in the request stands for the lobby the peer last joined.
  const std::string& name = m.lobby.empty() ? p.lobby : m.lobby;
  // Taken before the filter is parsed, so that requests over the budget stay cheap.
  if (!takeListToken(p, now_)) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", limits_.listsPerSecond);
    sendTo(p.id, RoomListFailed{std::string("too many room lists (at most ") + rate + "/s); retry later"});
    return;
  }
  const FilterResult& f = compiledFilter(m.filter);
  if (!f.ok()) {
    sendTo(p.id, RoomListFailed{f.error});
    return;
  }
  RoomList list;
  list.lobby = name;
  // An unknown lobby is no error: the reply is an empty list.
  auto it = lobbies_.find(name);
  if (it != lobbies_.end()) {
    if (it->second.type != LobbyType::SqlFilter && !m.filter.empty()) {
      sendTo(p.id, RoomListFailed{"lobby '" + name + "' does not take SQL filters"});
      return;
    }
    // Starts with the size of the empty list, to which each entry's own size is added.
    size_t bytes = encodedSize(list);
    size_t scanned = 0;
    size_t most = std::min(limits_.maxRoomsListed, kMaxRoomsListed);
    for (Room* r : it->second.rooms) {
      // Rooms that do not match count as scanned too, so a filter that matches nothing still stops
      // at the limit.
      if (list.rooms.size() >= most || scanned++ >= limits_.maxRoomsScanned) break;
      if (!listed(*r) || !f.filter.matches(r->lobbyProperties)) continue;
      RoomListEntry e{r->name, uint8_t(r->members.size()), r->maxPlayers, r->lobbyProperties};
      // The entry is measured inside a list of its own: if that encodes to 60 bytes, the entry
      // adds 56.
      size_t size = encodedSize(RoomList{"", {e}}) - 4;  // kind, empty lobby name and count are 4 bytes
      // The reply must fit one message, so it ends before the first room that would overflow it.
      if (bytes + size > kMaxServerMessageBytes) break;
      bytes += size;
      list.rooms.push_back(std::move(e));
    }
  }
  sendTo(p.id, list);
}

// Room lists and random joins draw on this budget. At 0.5 tokens a second and a burst of 5, a peer
// with 0.2 left is refused a second later at 0.7, which costs nothing, and served after one more
// second at 1.2, leaving 0.2. Time running backwards adds nothing.
bool RoomService::takeListToken(Peer& p, double now) {
  if (p.listRefill < 0) p.listRefill = now;
  p.listTokens = std::min(limits_.listBurst, p.listTokens + std::max(0.0, now - p.listRefill) * limits_.listsPerSecond);
  p.listRefill = now;
  if (p.listTokens < 1) return false;
  p.listTokens -= 1;
  return true;
}

// Failed parses are cached as well. The reference holds only until a later call, which may clear
// the cache, so use it before asking for another filter.
const FilterResult& RoomService::compiledFilter(const std::string& text) {
  auto it = filters_.find(text);
  if (it != filters_.end()) return *it->second;
  if (filters_.size() >= kFilterCacheSize) filters_.clear();
  return *filters_.emplace(text, std::make_unique<FilterResult>(parseRoomFilter(text))).first->second;
}

// Decides what room lists and random joins may offer. onJoin() does not look at isVisible, so a
// hidden room can still be entered by name.
bool RoomService::listed(const Room& r) const { return r.isVisible && r.isOpen && r.members.size() < r.maxPlayers; }

void RoomService::onJoinRandom(Peer& p, const JoinRandomRoom& m) {
  if (p.room) return sendTo(p.id, JoinFailed{JoinError::AlreadyInRoom, ""});
  // A random join scans like a room list and shares its budget.
  if (!takeListToken(p, now_)) return sendTo(p.id, JoinFailed{JoinError::NoMatch, ""});
  const FilterResult& f = compiledFilter(m.filter);
  if (!f.ok()) return sendTo(p.id, JoinFailed{JoinError::Invalid, ""});
  auto it = lobbies_.find(m.lobby.empty() ? p.lobby : m.lobby);
  if (it != lobbies_.end()) {
    size_t scanned = 0;
    for (Room* r : it->second.rooms) {
      if (scanned++ >= limits_.maxRoomsScanned) break;
      // Rooms stand in order of creation, so the oldest match fills first.
      if (listed(*r) && f.filter.matches(r->lobbyProperties)) return enterRoom(p, *r, false);
    }
  }
  sendTo(p.id, JoinFailed{JoinError::NoMatch, ""});
}

void RoomService::onSetFlags(Peer& p, const SetRoomFlags& m) {
  // Only the master may; a request that crossed a hand-over is simply not applied.
  if (!p.room || p.room->master != p.actor) return;
  p.room->isOpen = m.isOpen;
  p.room->isVisible = m.isVisible;
  scratch_.clear();
  encode(RoomFlagsChanged{m.isOpen, m.isVisible}, scratch_);
  // No peer has id 0, so nobody is left out and the master hears the change as well.
  fanOut(*p.room, 0, kChannelReliable);
}

void RoomService::onCreate(Peer& p, CreateRoom&& m) {
  // Refers to m.name, which therefore must not be moved from while a failure can still be
  // reported.
  auto fail = [&](JoinError e) { sendTo(p.id, JoinFailed{e, m.name}); };
  if (p.room) return fail(JoinError::AlreadyInRoom);
  if (m.name.empty() || m.maxPlayers > limits_.maxPlayersPerRoom) return fail(JoinError::Invalid);
  if (rooms_.count(m.name)) return fail(JoinError::Exists);
  if (rooms_.size() >= limits_.maxRooms) return fail(JoinError::ServerFull);
  auto room = std::make_unique<Room>();
  Room& r = *room;
  r.name = m.name;
  r.lobby = m.lobby.empty() ? p.lobby : m.lobby;
  // 0 asks for the largest size the server allows.
  r.maxPlayers = m.maxPlayers == 0 ? limits_.maxPlayersPerRoom : m.maxPlayers;
  r.isVisible = m.isVisible;
  r.isOpen = m.isOpen;
  r.properties = std::move(m.properties);
  r.lobbyKeys = std::move(m.lobbyProperties);
  // The copy follows the order of the properties, not of the keys: properties map, mode, seed with
  // keys mode, map give map, mode. A key without a property adds nothing.
  for (const Property& prop : r.properties)
    if (std::find(r.lobbyKeys.begin(), r.lobbyKeys.end(), prop.key) != r.lobbyKeys.end())
      r.lobbyProperties.push_back(prop);
  // A lobby that first appears through a room takes SQL filters, unless it is the default one.
  lobbyNamed(r.lobby, LobbyType::SqlFilter).rooms.push_back(&r);
  // Only the owning pointer moves, so `r` and the lobby's pointer stay valid.
  rooms_[r.name] = std::move(room);
  enterRoom(p, r, true);
}

void RoomService::onJoin(Peer& p, const std::string& name) {
  auto fail = [&](JoinError e) { sendTo(p.id, JoinFailed{e, name}); };
  if (p.room) return fail(JoinError::AlreadyInRoom);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return fail(JoinError::Gone);
  Room& r = *it->second;
  if (!r.isOpen) return fail(JoinError::Closed);
  if (r.members.size() >= r.maxPlayers) return fail(JoinError::Full);
  enterRoom(p, r, false);
}

// Callers have checked that the peer is in no room and that this one has space. The newcomer gets
// the room's state first, then the replay, and the others are told last.
void RoomService::enterRoom(Peer& p, Room& r, bool created) {
  p.room = &r;
  p.actor = r.nextActor++;
  r.members.push_back({p.actor, &p});
  // The first to enter, which is the creator, becomes master.
  if (r.master == 0) r.master = p.actor;

  Joined j;
  j.name = r.name;
  j.actorNumber = p.actor;
  j.masterActor = r.master;
  j.maxPlayers = r.maxPlayers;
  j.isVisible = r.isVisible;
  j.isOpen = r.isOpen;
  j.created = created;
  j.properties = r.properties;
  j.lobbyProperties = r.lobbyKeys;
  // The newcomer is already a member, so the list includes it.
  for (auto& mem : r.members) j.players.push_back(PlayerInfo{mem.actor, mem.peer->nick});
  sendTo(p.id, j);

  // Replay, in sending order, what the room keeps for later joiners.
  for (const Room::Buffered& b : r.buffer) {
    if (b.objectView == 0) {
      out_.send(p.id, kChannelReliable, b.call.data(), b.call.size());
      // Counted by hand, because these stored bytes go out without sendScratch().
      ++counters_.messagesOut;
      continue;
    }
    auto o = r.objects.find(b.objectView);
    if (o == r.objects.end()) continue;
    sendTo(p.id, InstantiateEvent{o->second.owner, b.objectView, o->second.templateName, o->second.position,
                                  o->second.rotation, o->second.group});
  }

  scratch_.clear();
  encode(PlayerEntered{PlayerInfo{p.actor, p.nick}}, scratch_);
  fanOut(r, p.id, kChannelReliable);
}

// Does nothing outside a room. It is also called from drop(), so the leaver is taken off the
// member list before anything is sent and gets none of the notices below.
void RoomService::leaveRoom(Peer& p) {
  Room* rp = p.room;
  if (!rp) return;
  Room& r = *rp;
  int32_t actor = p.actor;
  p.room = nullptr;
  p.actor = 0;
  r.members.erase(
      std::remove_if(r.members.begin(), r.members.end(), [&](const Room::Member& m) { return m.peer == &p; }),
      r.members.end());
  // The lobby's pointer has to go before the room it points to. A lobby left without rooms is
  // forgotten, and its type with it.
  if (r.members.empty()) {
    auto lobby = lobbies_.find(r.lobby);
    if (lobby != lobbies_.end()) {
      auto& list = lobby->second.rooms;
      list.erase(std::remove(list.begin(), list.end(), rp), list.end());
      if (list.empty()) lobbies_.erase(lobby);
    }
    // Destroys the room: `r` and `rp` must not be used after this.
    rooms_.erase(r.name);
    return;
  }
  // The leaver's objects go with it; its buffered calls stay for later joiners.
  for (auto it = r.objects.begin(); it != r.objects.end();)
    it = it->second.owner == actor ? r.objects.erase(it) : std::next(it);
  // Creations were not added to the buffer totals, so removing them leaves those as they are.
  r.buffer.erase(std::remove_if(r.buffer.begin(), r.buffer.end(),
                                [&](const Room::Buffered& b) { return b.objectView != 0 && b.sender == actor; }),
                 r.buffer.end());
  scratch_.clear();
  encode(PlayerLeft{actor}, scratch_);
  fanOut(r, 0, kChannelReliable);
  if (r.master == actor) {
    // The list cannot be empty here. If master 2 leaves members 5 and 7, 5 takes over.
    r.master = r.members.front().actor;  // members stay sorted: the lowest actor number
    scratch_.clear();
    encode(MasterChanged{r.master}, scratch_);
    fanOut(r, 0, kChannelReliable);
  }
}

// Encodes the event once and uses the same bytes for relaying and for the buffer. The sender's
// number comes from its record, not from the message.
bool RoomService::onRpc(Peer& p, const RpcView& m) {
  if (!p.room) {
    drop(p, DropReason::NotInRoom, "remote call '" + std::string(m.method) + "' outside a room");
    return false;
  }
  Room& r = *p.room;
  bool buffered = isBuffered(m.target);
  scratch_.clear();
  encodeRpcEvent(p.actor, m, scratch_);
  if (buffered) {
    // Each sender may fill its share of the room's buffer and no more, so what others stored
    // never refuses a sender; room held by players who left is given back oldest first.
    size_t callShare = limits_.maxBufferedCallsPerRoom / std::max<size_t>(1, r.maxPlayers);
    // With 1000 calls for a room of 8, each sender may store 125. The divisor is at least 1, so a
    // size of 0 cannot divide by zero.
    size_t byteShare = limits_.maxBufferedBytesPerRoom / std::max<size_t>(1, r.maxPlayers);
    // Someone who leaves and comes back has a new actor number and so a fresh share.
    Room::Share& mine = r.stored[p.actor];
    // The share is tested first because makeBufferRoom() discards calls, which must not happen for
    // a sender who is refused anyway.
    if (mine.calls + 1 > callShare || mine.bytes + scratch_.size() > byteShare || !makeBufferRoom(r, scratch_.size())) {
      drop(p, DropReason::BufferFull,
           "more than its share (" + std::to_string(callShare) + " buffered calls or " + std::to_string(byteShare) +
               " bytes) of room '" + r.name + "'");
      return false;
    }
  }
  if (m.target == Target::MasterClient) {
    // A master calling the master is sent nothing back.
    if (r.master != p.actor)
      for (auto& mem : r.members)
        if (mem.actor == r.master) sendScratch(mem.peer->id, kChannelReliable);
  } else {
    fanOut(r, p.id, kChannelReliable);
  }
  if (buffered) {
    // Sending left scratch_ as it was, so it still holds the event; the entry keeps a copy.
    r.buffer.push_back(Room::Buffered{0, p.actor, scratch_.buffer()});
    ++r.bufferedCalls;
    r.bufferedBytes += scratch_.size();
    Room::Share& mine = r.stored[p.actor];
    ++mine.calls;
    mine.bytes += scratch_.size();
  }
  return true;
}

// Discards the oldest calls of players who left until one more call of `bytes` fits; those of
// present members stay. On false, whatever was already discarded stays gone.
bool RoomService::makeBufferRoom(Room& r, size_t bytes) {
  auto fits = [&] {
    return r.bufferedCalls + 1 <= limits_.maxBufferedCallsPerRoom &&
           r.bufferedBytes + bytes <= limits_.maxBufferedBytesPerRoom;
  };
  auto it = r.buffer.begin();
  while (!fits()) {
    // The search goes on from the last erased entry, since those before it were already found to
    // be kept. One pass over the buffer is enough.
    it = std::find_if(it, r.buffer.end(),
                      [&](const Room::Buffered& b) { return b.objectView == 0 && !r.isMember(b.sender); });
    if (it == r.buffer.end()) return false;
    Room::Share& theirs = r.stored[it->sender];
    --theirs.calls;
    // The sizes are read before the entry is erased below.
    theirs.bytes -= it->call.size();
    --r.bufferedCalls;
    r.bufferedBytes -= it->call.size();
    it = r.buffer.erase(it);
  }
  return true;
}

// Records an object and tells the others. A view id must belong to the sender and not be in use,
// or the sender is dropped.
bool RoomService::onInstantiate(Peer& p, Instantiate&& m) {
  if (!p.room) {
    drop(p, DropReason::NotInRoom, "object creation outside a room");
    return false;
  }
  Room& r = *p.room;
  // The quotient names the actor. If kViewsPerActor were 1000, actor 3 would own 3001 to 3999;
  // 3000 leaves remainder 0 and is refused.
  if (m.viewId / kViewsPerActor != p.actor || m.viewId % kViewsPerActor <= 0) {
    drop(p, DropReason::NotOwner,
         "view id " + std::to_string(m.viewId) + " is not actor " + std::to_string(p.actor) + "'s");
    return false;
  }
  if (r.objects.count(m.viewId)) {
    drop(p, DropReason::Protocol, "view id " + std::to_string(m.viewId) + " created twice");
    return false;
  }
  size_t owned = 0;
  for (auto& [id, o] : r.objects) owned += o.owner == p.actor;
  if (owned >= limits_.maxObjectsPerActor) {
    drop(p, DropReason::BufferFull, "more than " + std::to_string(limits_.maxObjectsPerActor) + " objects");
    return false;
  }
  r.objects[m.viewId] = Room::Object{p.actor, m.templateName, m.position, m.rotation, m.group};
  // Holds just the id: enterRoom() looks the object up when it replays the entry, and so finds its
  // latest placement.
  r.buffer.push_back(Room::Buffered{m.viewId, p.actor, {}});
  scratch_.clear();
  // The template name is moved only here, after the stored object has taken its copy.
  encode(InstantiateEvent{p.actor, m.viewId, std::move(m.templateName), m.position, m.rotation, m.group}, scratch_);
  fanOut(r, p.id, kChannelReliable);
  return true;
}

void RoomService::onPlacement(Peer& p, const Placement& m) {
  // Placement travels on its own unordered channel, so one can arrive after its sender left
  // the room or its object went: such updates are stale, not hostile, and are just not relayed.
  if (!p.room) return;
  auto it = p.room->objects.find(m.viewId);
  if (it == p.room->objects.end() || it->second.owner != p.actor) return;
  // Stored as well as relayed, so that later joiners get the object's current place.
  it->second.position = m.position;
  it->second.rotation = m.rotation;
  scratch_.clear();
  encode(PlacementEvent{p.actor, m.viewId, m.position, m.rotation}, scratch_);
  fanOut(*p.room, p.id, kChannelPlacement);
}

// Overwrites scratch_, so an event encoded earlier must be sent before this is called.
void RoomService::sendTo(PeerId peer, const Message& m, uint8_t channel) {
  scratch_.clear();
  encode(m, scratch_);
  sendScratch(peer, channel);
}

void RoomService::sendScratch(PeerId peer, uint8_t channel) {
  out_.send(peer, channel, scratch_.data(), scratch_.size());
  ++counters_.messagesOut;
}

// Sends what scratch_ holds to each member but `except`; the caller encodes first, once for all
// receivers.
void RoomService::fanOut(Room& r, PeerId except, uint8_t channel) {
  for (auto& mem : r.members)
    if (mem.peer->id != except) sendScratch(mem.peer->id, channel);
}

}  // namespace pc::rooms
