#include "server/rooms/room_server.h"

#include "server/rooms/packing_outbox.h"
#include "server/rooms/websocket_listener.h"

#include <enet/enet.h>

#include <chrono>
#include <ctime>
#ifdef __linux__
#include <pthread.h>
#endif
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pc::rooms {

using namespace pc::net;

namespace {
double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The server's keep-alive interval for a peer: one of 100 values just below ENet's default
// (the clients' interval).
uint32_t pingIntervalMs(PeerId id) { return ENET_PEER_PING_INTERVAL - 1 - (id * 61) % 100; }

double threadCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// The total length a datagram's first fragment over `limit` announces (0: none). ENet discards
// a packet over its host's maximum without a word, and the sender's reliable channel stalls on
// the fragments it resends; seen here, the sender is dropped with the reason instead, at its
// first fragment, before anything is reassembled.
size_t oversizedFragment(const uint8_t* data, size_t size, size_t limit) {
  size_t pos = sizeof(enet_uint16);
  if (size < pos) return 0;
  enet_uint16 peerField;
  std::memcpy(&peerField, data, sizeof peerField);
  peerField = ENET_NET_TO_HOST_16(peerField);
  if (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;  // this host takes no compression
  if (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) pos += sizeof(enet_uint16);
  while (pos + sizeof(ENetProtocolCommandHeader) <= size) {
    uint8_t command = data[pos] & ENET_PROTOCOL_COMMAND_MASK;
    size_t commandSize = enet_protocol_command_size(command);
    if (commandSize == 0 || pos + commandSize > size) return 0;
    ENetProtocol c;
    std::memcpy(&c, data + pos, commandSize);
    pos += commandSize;
    switch (command) {
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
        size_t total = ENET_NET_TO_HOST_32(c.sendFragment.totalLength);
        if (total > limit) return total;
        pos += ENET_NET_TO_HOST_16(c.sendFragment.dataLength);
        break;
      }
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: pos += ENET_NET_TO_HOST_16(c.sendReliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: pos += ENET_NET_TO_HOST_16(c.sendUnreliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: pos += ENET_NET_TO_HOST_16(c.sendUnsequenced.dataLength); break;
      default: break;
    }
  }
  return 0;
}
}  // namespace

// The outbox over ENet and WebSocket: packed packets become ENet packets (or WebSocket
// messages) at the end of each service round. Both kinds of peer share the ids and the limit.
struct RoomServer::Impl : PackingOutbox {
  ENetHost* host = nullptr;
  std::unordered_map<PeerId, ENetPeer*> peers;
  PeerId nextId = 1;
  std::unique_ptr<RoomService> service;
  std::unique_ptr<WebSocketListener> ws;
  size_t maxPeers = 0;
  // Peers whose datagrams announced a packet over the limit, with its size; the service drops
  // them after the events that came before.
  std::vector<std::pair<PeerId, size_t>> oversized;
  // The service thread's listener, for the ENet intercept (a plain function, no user data).
  static inline thread_local Impl* current = nullptr;

  // Every received datagram passes here before ENet reads it; nothing is held back from ENet.
  static int ENET_CALLBACK intercept(ENetHost* h, ENetEvent*) {
    Impl* self = current;
    if (!self || h->receivedDataLength < sizeof(enet_uint16)) return 0;
    enet_uint16 peerField;
    std::memcpy(&peerField, h->receivedData, sizeof peerField);
    peerField = ENET_NET_TO_HOST_16(peerField);
    size_t peerIndex = peerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerIndex >= h->peerCount) return 0;  // connection requests among them
    ENetPeer* peer = &h->peers[peerIndex];
    // What ENet itself would take as this peer's: its address and session.
    uint8_t session = uint8_t((peerField & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    if (!peer->data || peer->state != ENET_PEER_STATE_CONNECTED || peer->address.host != h->receivedAddress.host ||
        peer->address.port != h->receivedAddress.port ||
        (peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != peer->incomingSessionID))
      return 0;
    size_t total = oversizedFragment(h->receivedData, h->receivedDataLength, kMaxPacketBytes);
    if (total > 0) self->oversized.emplace_back(PeerId(reinterpret_cast<uintptr_t>(peer->data)), total);
    return 0;
  }

  void refuseOversized() {
    for (auto& [id, total] : oversized)
      service->refused(id, DropReason::Oversized,
                       "packet of " + std::to_string(total) + " bytes (limit " + std::to_string(kMaxPacketBytes) + ")");
    oversized.clear();
  }

  void sendPacket(PeerId peer, uint8_t channel, const uint8_t* bytes, size_t size) override {
    auto it = peers.find(peer);
    if (it == peers.end()) {
      if (ws) ws->send(peer, channel, std::vector<uint8_t>(bytes, bytes + size));
      return;
    }
    uint32_t flags = channel == kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* p = enet_packet_create(bytes, size, flags);
    if (enet_peer_send(it->second, channel, p) != 0) enet_packet_destroy(p);
  }

  void disconnectPeer(PeerId peer, DropReason why) override {
    auto it = peers.find(peer);
    if (it == peers.end()) {
      if (ws) ws->close(peer, uint32_t(why));
      return;
    }
    it->second->data = nullptr;
    enet_peer_disconnect(it->second, uint32_t(why));
    peers.erase(it);
  }

  WebSocketListener::Handlers webSocketHandlers() {
    WebSocketListener::Handlers h;
    h.opened = [this](const std::string& address) -> PeerId {
      if (peers.size() + ws->connections() >= maxPeers) return 0;
      PeerId id = nextId++;
      addPeer(id);
      service->connected(id, monotonicSeconds(), address);
      return id;
    };
    h.received = [this](PeerId id, uint8_t channel, const uint8_t* data, size_t size) {
      service->received(id, channel, data, size, monotonicSeconds());
    };
    h.closed = [this](PeerId id) {
      removePeer(id);
      service->disconnected(id);
    };
    return h;
  }

  void onEvent(ENetEvent& e) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        if (ws && peers.size() + ws->connections() >= maxPeers) {  // the rest are browsers
          enet_peer_disconnect_now(e.peer, uint32_t(DropReason::None));
          break;
        }
        PeerId id = nextId++;
        e.peer->data = reinterpret_cast<void*>(uintptr_t(id));
        peers[id] = e.peer;
        // Keep-alive pings go out 0.5 s after a peer was last heard, on both ends. Peers heard in
        // one service pass share its time stamp, so their pings fall due in one pass too, and the
        // answers line them up again: left alone, thousands of idle peers end up pinging in
        // lockstep, a burst of thousands of datagrams (20 ms of this thread) every half second
        // ahead of everyone's traffic. Each peer gets its own interval a little under the
        // clients' (so the server is the side that pings): peers on different periods drift apart.
        enet_peer_ping_interval(e.peer, pingIntervalMs(id));
        addPeer(id);
        char ip[64] = "";
        if (enet_address_get_host_ip(&e.peer->address, ip, sizeof ip) != 0) ip[0] = 0;
        service->connected(id, monotonicSeconds(), ip);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        if (e.peer->data) {
          PeerId id = PeerId(reinterpret_cast<uintptr_t>(e.peer->data));
          service->received(id, e.channelID, e.packet->data, e.packet->dataLength, monotonicSeconds());
        }
        enet_packet_destroy(e.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        if (e.peer->data) {
          PeerId id = PeerId(reinterpret_cast<uintptr_t>(e.peer->data));
          e.peer->data = nullptr;
          peers.erase(id);
          removePeer(id);
          service->disconnected(id);
        }
        break;
      }
      default: break;
    }
  }
};

RoomServer::RoomServer(ServerConfig config) : config_(std::move(config)) {
  if (!config_.log) config_.log = &processLog();
}

RoomServer::~RoomServer() { stop(); }

std::optional<uint16_t> RoomServer::start(std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<uint16_t> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (running_) return port_;
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
  ENetAddress addr;
  if (enet_address_set_host_ip(&addr, config_.bindAddress.c_str()) != 0)
    return fail("bad bind address " + config_.bindAddress);
  addr.port = config_.port;
  if (config_.maxPeers == 0 || config_.maxPeers > ENET_PROTOCOL_MAXIMUM_PEER_ID)
    return fail("max peers must be 1.." + std::to_string(ENET_PROTOCOL_MAXIMUM_PEER_ID));
  ENetHost* host = enet_host_create(&addr, config_.maxPeers, kChannelCount, 0, 0);
  if (!host) return fail("cannot bind " + config_.bindAddress + ":" + std::to_string(config_.port));
  // ENet discards a packet over its maximum without a word and the sender's reliable channel
  // stalls on it; a larger transport limit lets the service see one over kMaxPacketBytes and
  // drop (and log) its sender.
  host->maximumPacketSize = kMaxTransportPacketBytes;
  host->intercept = &Impl::intercept;
  // Peers from one address, half-open handshakes included: a flood of connection requests
  // from one socket holds at most this many slots.
  if (config_.limits.maxPeersPerAddress > 0) host->duplicatePeers = config_.limits.maxPeersPerAddress;
  host->maximumWaitingData = 1 << 20;
  // Bursts from a thousand peers overflow the default socket buffers, and every lost datagram
  // stalls a reliable channel until its resend; the kernel caps these at its own maximum.
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
  ENetAddress bound;
  if (enet_socket_get_address(host->socket, &bound) == 0)
    port_ = bound.port;
  else
    port_ = config_.port;

  impl_ = std::make_unique<Impl>();
  impl_->host = host;
  impl_->service = std::make_unique<RoomService>(config_.limits, *impl_, config_.log);
  impl_->maxPeers = config_.maxPeers;
  wsPort_ = 0;
  if (config_.webSocketPort) {
    Log* log = config_.log;
    impl_->ws = std::make_unique<WebSocketListener>(impl_->webSocketHandlers(),
                                                    [log](const std::string& line) { log->warn("rooms", line); });
    std::string why;
    auto wsBound = impl_->ws->start(config_.bindAddress, *config_.webSocketPort, &why);
    if (!wsBound) {
      enet_host_destroy(host);
      impl_.reset();
      return fail("websocket: " + why);
    }
    wsPort_ = *wsBound;
    config_.log->info("rooms", "websocket listening on " + config_.bindAddress + ":" + std::to_string(wsPort_));
  }
  stopping_ = false;
  running_ = true;
  config_.log->info("rooms", "listening on " + config_.bindAddress + ":" + std::to_string(port_));
  thread_ = std::thread([this] { loop(); });
  return port_;
}

void RoomServer::stop() {
  if (!running_) return;
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

ServerStats RoomServer::stats() const {
  std::lock_guard<std::mutex> lock(statsMutex_);
  return stats_;
}

void RoomServer::loop() {
#ifdef __linux__
  pthread_setname_np(pthread_self(), "rooms-service");  // in top and perf
#endif
  Impl& s = *impl_;
  Impl::current = &s;
  double nextStats = monotonicSeconds() + config_.statsIntervalSeconds;
  ServerStats last;
  double lastAt = monotonicSeconds();
  while (!stopping_) {
    // Wait up to 1 ms for traffic, then drain all that has arrived (each further service call
    // reads what came meanwhile) before the answers leave packed: under load a round grows and
    // packs more. (A socket wait of our own and draining with enet_host_check_events measured
    // 10-15% slower at saturation.)
    ENetEvent e;
    int r = enet_host_service(s.host, &e, 1);
    while (r > 0) {
      s.onEvent(e);
      r = enet_host_service(s.host, &e, 0);
    }
    s.refuseOversized();
    if (s.ws) s.ws->poll();
    s.service->tick(monotonicSeconds());
    s.flush();
    enet_host_flush(s.host);

    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      stats_.rooms = s.service->roomCount();
      stats_.peers = s.service->peerCount();
      stats_.messagesIn = s.service->counters().messagesIn;
      stats_.messagesOut = s.service->counters().messagesOut;
      stats_.drops = s.service->counters().drops;
      stats_.packetsOut = s.packetsOut();
      stats_.cpuSeconds = threadCpuSeconds();
    }
    double now = monotonicSeconds();
    if (config_.statsIntervalSeconds > 0 && now >= nextStats) {
      ServerStats cur = stats();
      double dt = now - lastAt;
      char line[256];
      std::snprintf(line, sizeof line, "stats: rooms=%zu peers=%zu in=%.0f/s out=%.0f/s drops=%llu", cur.rooms,
                    cur.peers, double(cur.messagesIn - last.messagesIn) / dt,
                    double(cur.messagesOut - last.messagesOut) / dt, (unsigned long long)cur.drops);
      config_.log->info("rooms", line);
      last = cur;
      lastAt = now;
      nextStats = now + config_.statsIntervalSeconds;
    }
  }
  // Graceful end: tell every peer, give the notices a moment to leave, then close.
  for (size_t i = 0; i < s.host->peerCount; ++i) {
    ENetPeer* p = &s.host->peers[i];
    if (p->state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect(p, uint32_t(DropReason::Shutdown));
  }
  enet_host_flush(s.host);
  if (s.ws) s.ws->shutdown(uint32_t(DropReason::Shutdown), 0.2);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  ENetEvent e;
  while (std::chrono::steady_clock::now() < until && enet_host_service(s.host, &e, 10) >= 0) {
    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  config_.log->info("rooms", "stopped");
  enet_host_destroy(s.host);
  s.host = nullptr;
}

}  // namespace pc::rooms
