/*
 * Runs one player's side of an online session over a Transport: connection, lobby, room, remote
 * calls and shared objects. Requests are queued and leave in flush(). service() has to be called
 * regularly with a clock in seconds; it checks the connect deadline, sends placements, polls the
 * transport and passes packets through handlePacket() to apply(), which updates the state and runs
 * the callbacks. Callbacks may disconnect or reconnect, so generation_ rises whenever a connection
 * is started or given up, and the loops stop when they see it change.
 */
#include "net/client.h"

#include <algorithm>

namespace pc::net {

namespace {
// The server drops a peer whose nick name has one (below 0x20, or 0x7f).
bool hasControlCharacter(const std::string& s) {
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would be
  // negative and count as control characters.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}
}  // namespace

// A null argument selects the default transport. That may be null as well, which is why other
// methods test transport_.
Client::Client(std::unique_ptr<Transport> transport)
    : transport_(transport ? std::move(transport) : makeDefaultTransport()) {}

const char* clientStateName(ClientState s) {
  // There is no default case, so compilers can warn about a state that has no name here.
  switch (s) {
    case ClientState::Dropped: return "dropped";
    case ClientState::ConnectionLost: return "connection lost";
    case ClientState::ConnectTimedOut: return "connect timed out";
    case ClientState::ConnectFailed: return "connect failed";
    case ClientState::Disconnected: return "disconnected";
    case ClientState::Connecting: return "connecting";
    case ClientState::Connected: return "connected";
    case ClientState::Joining: return "joining";
    case ClientState::InRoom: return "in room";
    case ClientState::Leaving: return "leaving";
  }
  return "unknown";
}

const char* clientEventName(ClientEvent e) {
  switch (e) {
    case ClientEvent::ConnectStarted: return "connect started";
    case ClientEvent::ConnectRefused: return "connect refused";
    case ClientEvent::ConnectTimedOut: return "connect timed out";
    case ClientEvent::Welcomed: return "welcomed";
    case ClientEvent::RoomRequested: return "room requested";
    case ClientEvent::RoomJoined: return "room joined";
    case ClientEvent::RoomRefused: return "room refused";
    case ClientEvent::LeaveRequested: return "leave requested";
    case ClientEvent::RoomLeft: return "room left";
    case ClientEvent::TransportLost: return "transport lost";
    case ClientEvent::DroppedByServer: return "dropped by server";
    case ClientEvent::DisconnectRequested: return "disconnect requested";
  }
  return "unknown";
}

// The transition table, free of side effects. An event that does not fit the state returns the
// state unchanged: Welcomed moves Connecting to Connected but leaves InRoom as it is.
ClientState nextClientState(ClientState s, ClientEvent e) {
  using S = ClientState;
  using E = ClientEvent;
  // Depends on the numeric order of ClientState: the states without a connection must come first,
  // with Disconnected as the last of them.
  const bool idle = int(s) <= int(S::Disconnected);
  switch (e) {
    case E::ConnectStarted: return idle ? S::Connecting : s;
    case E::ConnectRefused: return s == S::Connecting ? S::ConnectFailed : s;
    case E::ConnectTimedOut: return s == S::Connecting ? S::ConnectTimedOut : s;
    case E::Welcomed: return s == S::Connecting ? S::Connected : s;
    case E::RoomRequested: return s == S::Connected ? S::Joining : s;
    case E::RoomJoined: return s == S::Joining ? S::InRoom : s;
    case E::RoomRefused: return s == S::Joining ? S::Connected : s;
    // A join still waiting for its answer can be abandoned too.
    case E::LeaveRequested: return s == S::InRoom || s == S::Joining ? S::Leaving : s;
    case E::RoomLeft: return s == S::Leaving ? S::Connected : s;
    // Losing the link before the welcome counts as a failed connect, later as a lost connection.
    case E::TransportLost: return idle ? s : s == S::Connecting ? S::ConnectFailed : S::ConnectionLost;
    case E::DroppedByServer: return idle ? s : S::Dropped;
    // Applies in any state, so it also clears an earlier failure.
    case E::DisconnectRequested: return S::Disconnected;
  }
  return s;
}

Client::~Client() {
  // Messages still queued are not flushed here; call disconnect() first if they matter.
  if (transport_ && isActive()) transport_->disconnect();
}

// ---- connection ----

void Client::connect(const std::string& host, uint16_t port, const std::string& nickName) {
  nick_ = nickName;
  if (isActive()) return;
  // If a callback reconnects, service() sees the new number and drops the old connection's
  // remaining events.
  ++generation_;
  resetRoom();
  lobby_.clear();
  heldMessages_.clear();
  events_.clear();
  reliable_.take();  // nothing queued for an older connection goes out on this one
  placement_.take();
  // Entered before the checks below, because service() reports a ConnectFailed event only while
  // the state is Connecting.
  move(ClientEvent::ConnectStarted);
  // Marks the deadline as unset, since no clock is passed in here; the first service() call fills
  // it in.
  connectDeadline_ = -1;
  std::string error;
  if (!transport_)
    error = "no transport on this platform";
  else if (nick_.size() > kMaxNickNameBytes)
    error = "nick name longer than " + std::to_string(kMaxNickNameBytes) + " bytes";
  else if (hasControlCharacter(nick_))
    error = "nick name with a control character";
  else if (transport_->connect(host, port, error))
    return;
  lastError_ = error;
  // Reported from service(), like every other outcome.
  TransportEvent e;
  // The reason travels as the event's bytes, and service() turns them back into text for
  // lastError_ and the callback.
  e.kind = TransportEvent::ConnectFailed;
  e.data.assign(error.begin(), error.end());
  events_.push_back(std::move(e));
}

void Client::disconnect() {
  if (!isActive()) {
    move(ClientEvent::DisconnectRequested);  // a failure is acknowledged
    return;
  }
  if (transport_) {
    // Hands over what is still queued, such as a LeaveRoom, before the link closes.
    flush();
    transport_->disconnect();
  }
  // Stops a service() or handlePacket() loop that is running further up the call stack.
  ++generation_;
  events_.clear();
  move(ClientEvent::DisconnectRequested);
  resetRoom();
  lobby_.clear();
  heldMessages_.clear();
}

// A rejected name leaves the current one in place and is reported through lastError_ alone.
void Client::setNickName(const std::string& nickName) {
  if (nickName.size() > kMaxNickNameBytes) {
    lastError_ = "nick name too long";
    return;
  }
  if (hasControlCharacter(nickName)) {
    lastError_ = "nick name with a control character";
    return;
  }
  nick_ = nickName;
  if (isConnected()) send(SetNickName{nickName});
  // Updates our own entry without waiting for the server. Outside a room the list is empty and
  // nothing is found.
  if (Player* p = findPlayer(actor_)) p->nickName = nickName;
}

void Client::service(double now) {
  if (state_ == ClientState::Connecting) {
    // Counting starts at the first service() call: now = 20 with a timeout of 10 gives a deadline
    // of 30.
    if (connectDeadline_ < 0) connectDeadline_ = now + connectTimeout_;
    if (now >= connectDeadline_) {
      // This path returns before polling, so a welcome arriving this late is not read.
      if (transport_) transport_->disconnect();
      ++generation_;
      events_.clear();
      move(ClientEvent::ConnectTimedOut);
      lastError_ = "timed out";
      if (callbacks.connectFailed) callbacks.connectFailed("timed out connecting");
      return;
    }
  }
  // Placement of owned objects, at the stream's rate, only when it changed.
  if (inRoom() && now >= nextPlacementAt_ && !placementDirty_.empty()) {
    for (auto& [view, dirty] : placementDirty_) {
      auto it = objects_.find(view);
      // Sends the latest pose once per view, however many times setPlacement() changed it since
      // the last round.
      if (it != objects_.end()) sendPlacement(Placement{view, it->second.pose.position, it->second.pose.rotation});
    }
    placementDirty_.clear();
    // A rate of 10 waits 0.1 s between rounds; zero or less sends changes on every service() call.
    nextPlacementAt_ = now + (placementRate_ > 0 ? 1.0 / placementRate_ : 0.0);
  }
  flush();
  if (transport_) transport_->poll(events_);
  std::vector<TransportEvent> events;
  // The loop works on its own list because callbacks can call connect() or disconnect(), which
  // modify events_.
  events.swap(events_);
  const uint64_t generation = generation_;
  for (auto& e : events) {
    switch (e.kind) {
      case TransportEvent::Connected:
        // Has to go out first: it carries the protocol version and nick name, and the Welcome that
        // completes the connection is awaited after it.
        send(Hello{kProtocolVersion, nick_});
        flush();
        break;
      case TransportEvent::ConnectFailed:
        // A late failure for an attempt that has already ended is ignored.
        if (state_ != ClientState::Connecting) break;
        move(ClientEvent::ConnectRefused);
        lastError_ =
            e.data.empty() ? std::string("could not reach the server") : std::string(e.data.begin(), e.data.end());
        if (callbacks.connectFailed) callbacks.connectFailed(lastError_);
        break;
      case TransportEvent::Disconnected:
        if (!isActive()) break;
        // A nonzero code is the server's reason for the drop; zero means the link itself went
        // away.
        move(e.code != 0 ? ClientEvent::DroppedByServer : ClientEvent::TransportLost);
        lastError_ = e.code != 0 ? std::string(dropReasonName(DropReason(e.code))) : std::string("connection lost");
        // Cleared before the callback, which therefore finds no room, players or objects.
        resetRoom();
        heldMessages_.clear();
        if (callbacks.disconnected) callbacks.disconnected(DropReason(e.code));
        break;
      case TransportEvent::Received: handlePacket(e.data, now); break;
    }
    if (generation_ != generation) break;  // a callback disconnected (or reconnected): the rest is the old connection's
  }
  if (!held_ && !heldMessages_.empty()) {
    std::vector<std::pair<Message, double>> queued;
    // Handlers run by apply() can change heldMessages_, so the loop must not walk it directly.
    queued.swap(heldMessages_);
    for (size_t i = 0; i < queued.size(); ++i) {
      if (held_) {  // a handler started another load: keep the rest for later
        heldMessages_.insert(heldMessages_.begin(), std::make_move_iterator(queued.begin() + long(i)),
                             std::make_move_iterator(queued.end()));
        break;
      }
      const uint64_t before = generation_;
      apply(std::move(queued[i].first), now);
      if (generation_ != before) break;  // a handler disconnected: the rest is gone with the room
    }
  }
  // Sends what the callbacks queued now, without waiting for the next service() call.
  flush();
}

// ---- lobbies and rooms ----

void Client::joinLobby(const std::string& name, LobbyType type) {
  if (!isConnected()) return fail("not connected");
  send(JoinLobby{name, type});
}

void Client::getRoomList(const std::string& lobby, const std::string& sqlFilter) {
  if (!isConnected()) return fail("not connected");
  // Checked here, so the caller gets its answer at once, from inside this call.
  if (sqlFilter.size() > kMaxFilterBytes) {
    if (callbacks.roomListFailed)
      callbacks.roomListFailed("filter longer than " + std::to_string(kMaxFilterBytes) + " bytes");
    return;
  }
  send(GetRoomList{lobby, sqlFilter});
}

void Client::createRoom(const RoomOptions& o) {
  // A room can be requested only from Connected; a pending join or leave is refused as well.
  if (state_ != ClientState::Connected) return fail(isConnected() ? "already in a room" : "not connected");
  CreateRoom m;
  // Without a lobby in the options, the one named by the last LobbyJoined is used.
  m.lobby = o.lobby.empty() ? lobby_ : o.lobby;
  m.name = o.name;
  m.maxPlayers = o.maxPlayers;
  m.isVisible = o.isVisible;
  m.isOpen = o.isOpen;
  m.properties = o.customProperties;
  m.lobbyProperties = o.lobbyProperties;
  std::string err = checkLimits(m);
  if (!err.empty()) {
    lastError_ = err;
    // Runs inside createRoom(), before it returns, and the state stays Connected.
    if (callbacks.createRoomFailed) callbacks.createRoomFailed(JoinError::Invalid, o.name);
    return;
  }
  send(m);
  move(ClientEvent::RoomRequested);
  // A JoinFailed reply is handled alike for both kinds of request, so this flag decides which
  // failure callback gets it.
  creating_ = true;
}

void Client::joinRoom(const std::string& name) {
  if (state_ != ClientState::Connected) return fail(isConnected() ? "already in a room" : "not connected");
  if (name.size() > kMaxRoomNameBytes) {
    // Reported as Gone, where joinRandomRoom() reports oversized input as Invalid.
    if (callbacks.joinRoomFailed) callbacks.joinRoomFailed(JoinError::Gone, name);
    return;
  }
  send(JoinRoom{name});
  move(ClientEvent::RoomRequested);
  creating_ = false;
}

void Client::joinRandomRoom(const std::string& lobby, const std::string& sqlFilter) {
  if (state_ != ClientState::Connected) return fail(isConnected() ? "already in a room" : "not connected");
  if (sqlFilter.size() > kMaxFilterBytes || lobby.size() > kMaxLobbyNameBytes) {
    if (callbacks.joinRoomFailed) callbacks.joinRoomFailed(JoinError::Invalid, "");
    return;
  }
  send(JoinRandomRoom{lobby, sqlFilter});
  move(ClientEvent::RoomRequested);
  creating_ = false;
}

bool Client::setRoomOpen(bool open) {
  if (!isMasterClient()) return false;
  // Both flags travel together, so the other one is filled in from room_. True means the request
  // was queued; room_ changes when RoomFlagsChanged arrives.
  send(SetRoomFlags{open, room_.isVisible});
  return true;
}

bool Client::setRoomVisible(bool visible) {
  if (!isMasterClient()) return false;
  send(SetRoomFlags{room_.isOpen, visible});
  return true;
}

void Client::leaveRoom() {
  if (state_ != ClientState::InRoom && state_ != ClientState::Joining) return;
  send(LeaveRoom{});
  move(ClientEvent::LeaveRequested);
  // The room is forgotten at once, while leftRoom waits for the server's LeftRoom. Room traffic
  // arriving in between is discarded by apply().
  resetRoom();
}

// The pointer leads into players_, so do not keep it across service() calls: players coming and
// going move the entries.
const Player* Client::player(int32_t actorNumber) const {
  for (const Player& p : players_)
    if (p.actorNumber == actorNumber) return &p;
  return nullptr;
}

Player* Client::findPlayer(int32_t actor) {
  for (Player& p : players_)
    if (p.actorNumber == actor) return &p;
  return nullptr;
}

// ---- remote calls ----

bool Client::rpc(int32_t viewId, const std::string& method, const Args& args, Target target) {
  if (!inRoom()) {
    lastError_ = "not in a room";
    return false;
  }
  Rpc m{viewId, method, target, args};
  std::string err = checkLimits(m);
  if (!err.empty()) {
    lastError_ = err;
    return false;
  }
  // Runs here if the target includes the sender, or if it is the master client and we are the
  // master.
  bool local = runsOnSender(target) || (target == Target::MasterClient && isMasterClient());
  // A call to the master made by the master itself never goes to the server.
  if (!(target == Target::MasterClient && isMasterClient())) send(m);
  // The local handler runs before rpc() returns, so callers must be ready for its effects at that
  // point.
  if (local) dispatchRpc(RpcCall{actor_, viewId, method, args});
  return true;
}

void Client::setViewHandler(int32_t viewId, ViewHandler handler) { viewHandlers_[viewId] = std::move(handler); }
void Client::removeViewHandler(int32_t viewId) { viewHandlers_.erase(viewId); }

void Client::dispatchRpc(RpcCall&& call) {
  // A view's own handler takes precedence; callbacks.rpc sees just the calls for views without
  // one.
  auto it = viewHandlers_.find(call.viewId);
  if (it != viewHandlers_.end()) {
    ViewHandler h = it->second;  // the handler may replace itself
    h(call);
  } else if (callbacks.rpc) {
    callbacks.rpc(call);
  }
}

// ---- objects ----

int32_t Client::instantiate(const std::string& templateName, const NetVec3& position, const NetQuat& rotation,
                            uint8_t group) {
  if (!inRoom()) {
    lastError_ = "not in a room";
    return 0;
  }
  // Numbers run from 1 to kViewsPerActor - 1 and are not reused within a room. Since they start at
  // 1, the 0 returned on failure cannot be mistaken for a view.
  if (nextView_ >= kViewsPerActor) {
    lastError_ = "no view ids left";
    return 0;
  }
  // Each actor has its own block of ids, so clients can create objects without asking the server.
  // If kViewsPerActor were 1000, actor 3 would start at 3001.
  Instantiate m{actor_ * kViewsPerActor + nextView_, templateName, position, rotation, group};
  std::string err = checkLimits(m);
  if (!err.empty()) {
    lastError_ = err;
    return 0;
  }
  // Advanced after the checks, so a rejected request uses up no id.
  ++nextView_;
  send(m);
  // The object exists locally right away; objectCreated is not called from here.
  NetObject& o = objects_[m.viewId];
  o.viewId = m.viewId;
  o.ownerActor = actor_;
  o.ownerNickName = nick_;
  o.templateName = templateName;
  o.group = group;
  o.isMine = true;
  o.pose = {position, rotation};
  return m.viewId;
}

const NetObject* Client::object(int32_t viewId) const {
  auto it = objects_.find(viewId);
  return it == objects_.end() ? nullptr : &it->second;
}

// The pointers are borrowed from objects_ and dangle once an object is removed or the room is
// reset.
std::vector<const NetObject*> Client::objects() const {
  std::vector<const NetObject*> out;
  for (auto& [id, o] : objects_) out.push_back(&o);
  return out;
}

void Client::setPlacement(int32_t viewId, const NetVec3& position, const NetQuat& rotation) {
  auto it = objects_.find(viewId);
  if (it == objects_.end() || !it->second.isMine) return;
  Pose p{position, rotation};
  // An object at rest is not marked, so it causes no traffic.
  if (p.position == it->second.pose.position && p.rotation == it->second.pose.rotation) return;
  // Visible locally at once; service() sends it at the next placement round.
  it->second.pose = p;
  placementDirty_[viewId] = true;
}

// The round already scheduled keeps its time; the new rate counts from the one after.
void Client::setPlacementRate(double perSecond) { placementRate_ = perSecond; }

void Client::setSmoothingDelay(double seconds) {
  smoothingDelay_ = seconds;
  // Existing smoothers are adjusted here, later ones are created with the stored delay.
  for (auto& [id, s] : smoothers_) s.setDelay(seconds);
}

// Our own objects return their exact pose, others a smoothed one, or the last received pose if
// there are no samples yet. An unknown id gives a default Pose.
Pose Client::smoothedPlacement(int32_t viewId, double now) {
  auto it = objects_.find(viewId);
  if (it == objects_.end()) return {};
  if (it->second.isMine) return it->second.pose;
  auto s = smoothers_.find(viewId);
  if (s == smoothers_.end() || s->second.empty()) return it->second.pose;
  return s->second.sample(now);
}

// ---- sending ----

void Client::send(const Message& m) {
  // Only queued here, so messages sent close together can share packets.
  reliable_.add(m);
  ++sent_;
}

void Client::sendPlacement(const Placement& p) {
  // Kept in a queue of its own because placements use a different channel from reliable messages.
  placement_.add(p);
  ++sent_;
}

void Client::flush() {
  if (!transport_) return;
  // Reliable messages are handed over first, so an Instantiate goes to the transport ahead of
  // placements for the same object.
  if (!reliable_.empty())
    for (auto& packet : reliable_.take()) transport_->send(kChannelReliable, packet);
  if (!placement_.empty())
    for (auto& packet : placement_.take()) transport_->send(kChannelPlacement, packet);
}

// Records the reason without running a callback; callers see it only by reading lastError_.
void Client::fail(const std::string& why) { lastError_ = why; }

// ---- receiving ----

void Client::handlePacket(const std::vector<uint8_t>& packet, double now) {
  // One packet can carry several messages. Returning false from the lambda ends the walk through
  // them.
  forEachFrame(packet.data(), packet.size(), kMaxServerMessageBytes, [&](const uint8_t* data, size_t len) {
    Decoded d = decode(data, len, kMaxServerMessageBytes);
    if (!d.message) return false;  // the server sent something we cannot read: skip the rest
    ++received_;
    uint64_t generation = generation_;
    if (held_)
      heldMessages_.emplace_back(std::move(*d.message), now);
    else
      apply(std::move(*d.message), now);
    // After a callback has disconnected or reconnected, the remaining messages belong to the old
    // connection.
    return generation_ == generation;
  });
}

// Forgets the room but not the lobby, the nick name or the held messages, which callers clear
// where needed.
void Client::resetRoom() {
  room_ = {};
  players_.clear();
  objects_.clear();
  smoothers_.clear();
  placementDirty_.clear();
  actor_ = 0;
  master_ = 0;
  nextView_ = 1;
}

void Client::markMaster() {
  // Rewrites the flag for the whole list, which also clears it on the previous master.
  for (Player& p : players_) p.isMaster = p.actorNumber == master_;
}

void Client::applyJoined(Joined&& m) {
  resetRoom();
  room_.name = m.name;
  room_.maxPlayers = m.maxPlayers;
  room_.isVisible = m.isVisible;
  room_.isOpen = m.isOpen;
  room_.properties = std::move(m.properties);
  room_.lobbyProperties = std::move(m.lobbyProperties);
  actor_ = m.actorNumber;
  master_ = m.masterActor;
  for (auto& p : m.players) players_.push_back(Player{p.actorNumber, p.nickName, false, p.actorNumber == actor_});
  // Kept in actor number order here and in PlayerEntered, so the list does not depend on the order
  // of arrival.
  std::sort(players_.begin(), players_.end(),
            [](const Player& a, const Player& b) { return a.actorNumber < b.actorNumber; });
  markMaster();
  // The state changes before the callback, so joinedRoom can already make remote calls or create
  // objects.
  move(ClientEvent::RoomJoined);
  if (callbacks.joinedRoom) callbacks.joinedRoom();
}

void Client::apply(Message&& msg, double now) {
  // Connection, lobby and join messages come first, then the inRoom() check that drops stray
  // traffic, then room messages. A new room message belongs below that check.
  if (auto* w = std::get_if<Welcome>(&msg)) {
    (void)w;
    if (state_ == ClientState::Connecting) {
      move(ClientEvent::Welcomed);
      if (callbacks.connected) callbacks.connected();
    }
  } else if (auto* lj = std::get_if<LobbyJoined>(&msg)) {
    lobby_ = lj->lobby;
    if (callbacks.joinedLobby) callbacks.joinedLobby(lobby_);
  } else if (auto* rl = std::get_if<RoomList>(&msg)) {
    if (callbacks.roomList) callbacks.roomList(rl->rooms);
  } else if (auto* rf = std::get_if<RoomListFailed>(&msg)) {
    if (callbacks.roomListFailed) callbacks.roomListFailed(rf->reason);
  } else if (auto* jf = std::get_if<JoinFailed>(&msg)) {
    // Back to Connected before the callback, which may then request another room directly.
    move(ClientEvent::RoomRefused);
    auto& cb = creating_ ? callbacks.createRoomFailed : callbacks.joinRoomFailed;
    if (cb) cb(jf->error, jf->roomName);
  } else if (auto* j = std::get_if<Joined>(&msg)) {
    // An answer arriving after leaveRoom() finds the state Leaving and is ignored.
    if (state_ == ClientState::Joining) applyJoined(std::move(*j));
  } else if (auto* lr = std::get_if<LeftRoom>(&msg)) {
    (void)lr;
    if (state_ == ClientState::Leaving) {
      move(ClientEvent::RoomLeft);
      if (callbacks.leftRoom) callbacks.leftRoom();
    }
  } else if (!inRoom()) {
    // Room traffic that was in flight when we left: it belongs to the old room.
  } else if (auto* pe = std::get_if<PlayerEntered>(&msg)) {
    Player p{pe->player.actorNumber, pe->player.nickName, false, false};
    players_.push_back(p);
    std::sort(players_.begin(), players_.end(),
              [](const Player& a, const Player& b) { return a.actorNumber < b.actorNumber; });
    if (callbacks.playerEntered) callbacks.playerEntered(p);
  } else if (auto* pl = std::get_if<PlayerLeft>(&msg)) {
    auto it = std::find_if(players_.begin(), players_.end(),
                           [&](const Player& p) { return p.actorNumber == pl->actorNumber; });
    if (it == players_.end()) return;
    // Copied because the callback runs after the entry is erased.
    Player gone = *it;
    players_.erase(it);
    if (callbacks.playerLeft) callbacks.playerLeft(gone);
    // Ids are collected first, since erasing while iterating over objects_ would invalidate the
    // iterator. playerLeft has run by now, with the player's objects still present.
    std::vector<int32_t> removed;
    for (auto& [id, o] : objects_)
      if (o.ownerActor == gone.actorNumber) removed.push_back(id);
    for (int32_t id : removed) {
      objects_.erase(id);
      smoothers_.erase(id);
      if (callbacks.objectRemoved) callbacks.objectRemoved(id);
    }
  } else if (auto* fc = std::get_if<RoomFlagsChanged>(&msg)) {
    room_.isOpen = fc->isOpen;
    room_.isVisible = fc->isVisible;
    if (callbacks.roomFlagsChanged) callbacks.roomFlagsChanged(room_);
  } else if (auto* mc = std::get_if<MasterChanged>(&msg)) {
    master_ = mc->actorNumber;
    markMaster();
    // No callback runs if the new master is not in the player list.
    if (const Player* p = player(master_); p && callbacks.masterClientSwitched) callbacks.masterClientSwitched(*p);
  } else if (auto* nc = std::get_if<NickChanged>(&msg)) {
    if (Player* p = findPlayer(nc->actorNumber)) {
      p->nickName = nc->nickName;
      // Objects hold their own copy of the owner's name, so it has to be renamed there too.
      for (auto& [id, o] : objects_)
        if (o.ownerActor == nc->actorNumber) o.ownerNickName = nc->nickName;
      if (callbacks.nickNameChanged) callbacks.nickNameChanged(*p);
    }
  } else if (auto* re = std::get_if<RpcEvent>(&msg)) {
    dispatchRpc(RpcCall{re->sender, re->viewId, std::move(re->method), std::move(re->args)});
  } else if (auto* ie = std::get_if<InstantiateEvent>(&msg)) {
    // A repeated event for a known id overwrites that object and adds no second one.
    NetObject& o = objects_[ie->viewId];
    o.viewId = ie->viewId;
    o.ownerActor = ie->owner;
    const Player* owner = player(ie->owner);
    o.ownerNickName = owner ? owner->nickName : std::string();
    o.templateName = ie->templateName;
    o.group = ie->group;
    o.isMine = ie->owner == actor_;
    o.pose = {ie->position, ie->rotation};
    auto& s = smoothers_.emplace(ie->viewId, PlacementSmoother(smoothingDelay_)).first->second;
    // The starting pose is the first sample, so smoothing has something to work from before any
    // placement arrives.
    s.push(now, o.pose);
    if (callbacks.objectCreated) callbacks.objectCreated(o);
  } else if (auto* pe2 = std::get_if<PlacementEvent>(&msg)) {
    auto it = objects_.find(pe2->viewId);
    // Accepts placements from the object's owner alone. For our own objects the local pose is the
    // one that counts.
    if (it == objects_.end() || it->second.isMine || it->second.ownerActor != pe2->sender) return;
    it->second.pose = {pe2->position, pe2->rotation};
    auto& s = smoothers_.emplace(pe2->viewId, PlacementSmoother(smoothingDelay_)).first->second;
    s.push(now, it->second.pose);
  }
}

}  // namespace pc::net
