/*
 * Turns a callback-driven client into something a test can read and step through. Each client
 * callback appends a text line to the peer's event list, and some also keep the raw value beside
 * it. The acting methods issue a request on the client, hand control to the pump until a condition
 * on that record or on the client's state holds, and then report whether the wanted outcome was
 * reached. The raw peer skips the client: it polls its transport directly and keeps whatever
 * frames decode.
 */
#include "net/sim/scripted_peer.h"

#include <cstdio>

#include "net/framing.h"

namespace pc::net::sim {

// The comma test looks at the text so far, which works because each argument adds at least one
// character: an empty string still adds its two quotes.
std::string argsText(const Args& args) {
  std::string s;
  for (const Arg& a : args) {
    if (!s.empty()) s += ",";
    if (auto* i = std::get_if<int32_t>(&a)) {
      s += std::to_string(*i);
    } else if (auto* f = std::get_if<float>(&a)) {
      char buf[32];
      // %g keeps six significant digits, so 2.5 gives 2.5 and 2.0 gives 2; expected lines must be
      // written the same way.
      std::snprintf(buf, sizeof buf, "%g", double(*f));
      s += buf;
    } else {
      // std::get throws on an alternative that is not a string, so a type added to Arg needs its
      // own branch above.
      s += "'" + std::get<std::string>(a) + "'";
    }
  }
  return s;
}

// sim_ is taken while the transport is still held here, before the body moves it into the client.
// It is a plain pointer that owns nothing.
ScriptedPeer::ScriptedPeer(std::unique_ptr<Transport> transport, std::string nickName, Pump* pump)
    : sim_(dynamic_cast<SimTransport*>(transport.get())), nick_(std::move(nickName)), pump_(pump) {
  client_ = std::make_shared<Client>(std::move(transport));
  record();
}

// The handlers capture this, so they must not fire once the peer is gone, even if a holder of
// sharedClient() keeps the client alive.
void ScriptedPeer::record() {
  auto& cb = client_->callbacks;
  cb.connected = [this] { events.push_back("connected"); };
  cb.connectFailed = [this](const std::string& w) { events.push_back("connectFailed:" + w); };
  cb.disconnected = [this](DropReason r) {
    dropReason = r;
    events.push_back(std::string("disconnected:") + dropReasonName(r));
  };
  cb.joinedLobby = [this](const std::string& l) { events.push_back("lobby:" + l); };
  cb.roomList = [this](const std::vector<RoomListEntry>& l) {
    lastList = l;
    listArrived = true;
    events.push_back("roomList:" + std::to_string(l.size()));
  };
  cb.roomListFailed = [this](const std::string& w) { events.push_back("roomListFailed:" + w); };
  // The callback brings no room, so the name is read from the client at the moment it fires.
  cb.joinedRoom = [this] { events.push_back("joined:" + client_->room().name); };
  cb.createRoomFailed = [this](JoinError e, const std::string& n) {
    events.push_back(std::string("createFailed:") + joinErrorName(e) + ":" + n);
  };
  cb.joinRoomFailed = [this](JoinError e, const std::string& n) {
    events.push_back(std::string("joinFailed:") + joinErrorName(e) + ":" + n);
  };
  cb.leftRoom = [this] { events.push_back("left"); };
  cb.roomFlagsChanged = [this](const RoomInfo& r) {
    events.push_back(std::string("flags:open=") + (r.isOpen ? "1" : "0") + ",visible=" + (r.isVisible ? "1" : "0"));
  };
  cb.playerEntered = [this](const Player& p) { events.push_back("entered:" + std::to_string(p.actorNumber)); };
  cb.playerLeft = [this](const Player& p) { events.push_back("playerLeft:" + std::to_string(p.actorNumber)); };
  cb.masterClientSwitched = [this](const Player& p) { events.push_back("master:" + std::to_string(p.actorNumber)); };
  cb.nickNameChanged = [this](const Player& p) {
    events.push_back("nick:" + std::to_string(p.actorNumber) + ":" + p.nickName);
  };
  cb.rpc = [this](const RpcCall& c) {
    calls.push_back(c);
    events.push_back("rpc:" + std::to_string(c.sender) + ":" + c.method + "(" + argsText(c.args) + ")");
  };
  cb.objectCreated = [this](const NetObject& o) {
    events.push_back("object:" + std::to_string(o.viewId) + ":" + o.templateName + ":" + std::to_string(o.ownerActor));
  };
  cb.objectRemoved = [this](int32_t v) { events.push_back("objectRemoved:" + std::to_string(v)); };
}

bool ScriptedPeer::has(const std::string& line) const {
  for (auto& e : events)
    if (e == line) return true;
  return false;
}

// An empty prefix matches every line, and a line shorter than the prefix never matches.
std::vector<std::string> ScriptedPeer::eventsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (auto& e : events)
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}

std::vector<std::string> ScriptedPeer::methods() const {
  std::vector<std::string> out;
  for (auto& c : calls) out.push_back(c.method);
  return out;
}

std::vector<RpcCall> ScriptedPeer::callsTo(const std::string& method) const {
  std::vector<RpcCall> out;
  for (auto& c : calls)
    if (c.method == method) out.push_back(c);
  return out;
}

// Not for use inside a wait: joinLobby() and roomList() compare against line counts taken before
// their request, and emptying the list would invalidate those counts.
void ScriptedPeer::clearRecord() {
  events.clear();
  calls.clear();
  lastList.clear();
  listArrived = false;
  dropReason = DropReason::None;
}

void ScriptedPeer::connect(const std::string& host, uint16_t port) { client_->connect(host, port, nick_); }

// The condition is tested before the pump is touched, so one that already holds succeeds even with
// a null pump; otherwise a null pump means false at once.
bool ScriptedPeer::waitUntil(const std::function<bool()>& done, double timeoutSeconds) {
  if (done()) return true;
  return pump_ && pump_->runUntil(done, timeoutSeconds);
}

// A matching line recorded earlier satisfies this immediately. To wait for a fresh one, call
// clearRecord() before the action that causes it.
bool ScriptedPeer::waitFor(const std::string& line, double timeoutSeconds) {
  return waitUntil([&] { return has(line); }, timeoutSeconds);
}

bool ScriptedPeer::connectAndWait(const std::string& host, uint16_t port, double timeoutSeconds) {
  connect(host, port);
  // Failure ends the wait too, so a refused connection returns without using up the timeout; the
  // second check then tells the two outcomes apart.
  return waitUntil([&] { return client_->isConnected() || client_->failed(); }, timeoutSeconds) &&
         client_->isConnected();
}

bool ScriptedPeer::joinLobby(const std::string& lobby) {
  // Counting first keeps an older lobby line from ending the wait: with two on record, only a
  // third will do.
  size_t before = eventsStartingWith("lobby:").size();
  client_->joinLobby(lobby, LobbyType::SqlFilter);
  return waitUntil([&] { return eventsStartingWith("lobby:").size() > before; }) && client_->lobby() == lobby;
}

bool ScriptedPeer::createRoom(const RoomOptions& options) {
  client_->createRoom(options);
  // Any state other than Joining ends the wait, success or not, so inRoom() decides the result.
  // The two join methods below work the same way.
  return waitUntil([&] { return client_->state() != ClientState::Joining; }) && client_->inRoom();
}

bool ScriptedPeer::joinRoom(const std::string& name) {
  client_->joinRoom(name);
  return waitUntil([&] { return client_->state() != ClientState::Joining; }) && client_->inRoom();
}

bool ScriptedPeer::joinRandomRoom(const std::string& lobby, const std::string& filter) {
  client_->joinRandomRoom(lobby, filter);
  return waitUntil([&] { return client_->state() != ClientState::Joining; }) && client_->inRoom();
}

bool ScriptedPeer::leaveRoom() {
  client_->leaveRoom();
  // Leaving can also end in a state other than Connected, which counts as failure here.
  return waitUntil([&] { return client_->state() != ClientState::Leaving; }) &&
         client_->state() == ClientState::Connected;
}

std::vector<RoomListEntry> ScriptedPeer::roomList(const std::string& lobby, const std::string& filter) {
  // Reset so that a list from an earlier request cannot pass for this answer; failures are counted
  // for the same reason.
  listArrived = false;
  size_t failures = eventsStartingWith("roomListFailed:").size();
  client_->getRoomList(lobby, filter);
  waitUntil([&] { return listArrived || eventsStartingWith("roomListFailed:").size() > failures; });
  // An empty result may be a real list with no rooms, a failure or a timeout; listArrived is true
  // only in the first case.
  return listArrived ? lastList : std::vector<RoomListEntry>{};
}

// ---- RawPeer ----

void RawPeer::poll() {
  std::vector<TransportEvent> ev;
  transport_->poll(ev);
  for (auto& e : ev) {
    // The flags are never reset here, so after a drop both connected and disconnected are true.
    if (e.kind == TransportEvent::Connected) connected = true;
    if (e.kind == TransportEvent::Disconnected || e.kind == TransportEvent::ConnectFailed) {
      disconnected = true;
      code = e.code;
    }
    if (e.kind == TransportEvent::Received)
      forEachFrame(e.data.data(), e.data.size(), kMaxServerMessageBytes, [&](const uint8_t* d, size_t n) {
        // A frame that does not decode leaves nothing in received, and the callback still returns
        // true.
        Decoded m = decode(d, n, kMaxServerMessageBytes);
        if (m.message) received.push_back(std::move(*m.message));
        return true;
      });
  }
}

void RawPeer::send(const std::vector<Message>& messages, uint8_t channel) {
  transport_->send(channel, framePacket(messages));
}

// The bytes go out without framePacket(), so the caller supplies any framing, or deliberately
// breaks it.
void RawPeer::sendBytes(const std::vector<uint8_t>& packet, uint8_t channel) { transport_->send(channel, packet); }

}  // namespace pc::net::sim
