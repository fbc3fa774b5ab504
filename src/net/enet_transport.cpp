/*
 * Runs the client's connection over ENet, turning one peer's ENet events into TransportEvents that
 * wait in a queue until poll() hands them over. The peer's data pointer ties the two together:
 * connect() points it at the transport, EnetHub::service() routes events through it, and clearing
 * it cuts the transport off from late events. A transport either shares a hub that its user
 * services, or creates its own in connect() and services it from poll().
 */
#include "net/enet_transport.h"

#include <enet/enet.h>

#include <mutex>

#include "net/limits.h"

namespace pc::net {

namespace {
void initEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

class EnetTransport : public Transport {
 public:
  EnetTransport(std::shared_ptr<EnetHub> hub, bool ownsHub) : hub_(std::move(hub)), ownsHub_(ownsHub) {}
  // A shared hub can outlive this transport, so the data pointer is cleared before the peer is
  // dropped.
  ~EnetTransport() override {
    if (peer_) {
      peer_->data = nullptr;
      enet_peer_disconnect_now(peer_, 0);
    }
  }

  bool connect(const std::string& host, uint16_t port, std::string& error) override {
    if (peer_) {
      error = "already connected";
      return false;
    }
    if (!hub_) {
      bool loopback = host == "127.0.0.1" || host == "localhost";
      hub_ = EnetHub::create(1, loopback ? "127.0.0.1" : "");
      if (!hub_) {
        error = "cannot open a socket";
        return false;
      }
    }
    ENetAddress addr;
    if (enet_address_set_host(&addr, host.c_str()) != 0) {
      error = "unknown host " + host;
      return false;
    }
    addr.port = port;
    peer_ = enet_host_connect(hub_->host(), &addr, kChannelCount, 0);
    if (!peer_) {
      error = "no free connection slot";
      return false;
    }
    // Unacknowledged reliable data ends the connection after 5 to 15 seconds; the 0 keeps ENet's
    // default retry limit.
    enet_peer_timeout(peer_, 0, 5000, 15000);
    peer_->data = this;
    connected_ = false;
    return true;
  }

  void send(uint8_t channel, const std::vector<uint8_t>& packet) override {
    if (!hub_ || !peer_ || !connected_) return;
    uint32_t flags = channel == kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), flags);
    // ENet owns the packet once the send succeeds; after a failure it is still ours to free.
    if (enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);
  }

  void poll(std::vector<TransportEvent>& out) override {
    if (ownsHub_ && hub_) hub_->service();
    for (auto& e : events_) out.push_back(std::move(e));
    events_.clear();
  }

  void disconnect() override {
    if (!peer_) return;
    peer_->data = nullptr;
    enet_peer_disconnect(peer_, 0);
    // The disconnect is merely queued until this flush, and resetting our own hub below would
    // destroy it unsent.
    enet_host_flush(hub_->host());
    peer_ = nullptr;
    connected_ = false;
    events_.clear();
    // A hub of our own goes with its connection: the old peer would hold the only slot until
    // the server acknowledged, and a connect right after a disconnect must not wait for that.
    if (ownsHub_) hub_.reset();
  }

  // Called by the hub.
  void onEvent(const ENetEvent& e) {
    TransportEvent t;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected_ = true;
        t.kind = TransportEvent::Connected;
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        // Read before connected_ is cleared below: the same ENet event means a lost link after a
        // connect and a failed attempt before one.
        t.kind = connected_ ? TransportEvent::Disconnected : TransportEvent::ConnectFailed;
        t.code = e.data;
        peer_->data = nullptr;
        peer_ = nullptr;
        connected_ = false;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        t.kind = TransportEvent::Received;
        t.channel = e.channelID;
        // Copied because the hub destroys the packet as soon as this returns.
        t.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        break;
      default: return;
    }
    events_.push_back(std::move(t));
  }

 private:
  std::shared_ptr<EnetHub> hub_;
  bool ownsHub_;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  std::vector<TransportEvent> events_;
};
}  // namespace

std::shared_ptr<EnetHub> EnetHub::create(size_t maxConnections, const std::string& bindAddress) {
  initEnetOnce();
  std::shared_ptr<EnetHub> hub(new EnetHub());
  ENetAddress local;
  local.port = 0;
  bool bind = !bindAddress.empty() && enet_address_set_host_ip(&local, bindAddress.c_str()) == 0;
  hub->host_ = enet_host_create(bind ? &local : nullptr, maxConnections, kChannelCount, 0, 0);
  if (!hub->host_) return nullptr;
  hub->host_->maximumPacketSize = kMaxPacketBytes;
  if (maxConnections > 1) {  // a hub for many clients gets the server's socket buffers
    enet_socket_set_option(hub->host_->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    enet_socket_set_option(hub->host_->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
  }
  return hub;
}

EnetHub::~EnetHub() {
  if (host_) {
    for (size_t i = 0; i < host_->peerCount; ++i) host_->peers[i].data = nullptr;
    enet_host_destroy(host_);
  }
}

std::unique_ptr<Transport> EnetHub::makeTransport() {
  // The shared pointer keeps the hub alive while the transport holds it; false leaves servicing to
  // the hub's user.
  return std::make_unique<EnetTransport>(shared_from_this(), false);
}

void EnetHub::service(uint32_t waitMs) {
  if (!host_) return;
  ENetEvent e;
  while (enet_host_service(host_, &e, waitMs) > 0) {
    // The wait is for the first event; later rounds just drain what is already there.
    waitMs = 0;
    // A null data pointer means the transport has let go: the event is dropped, but a received
    // packet must still be freed.
    if (e.peer && e.peer->data) static_cast<EnetTransport*>(e.peer->data)->onEvent(e);
    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  enet_host_flush(host_);
}

std::unique_ptr<Transport> makeEnetTransport() { return std::make_unique<EnetTransport>(nullptr, true); }

std::unique_ptr<Transport> makeDefaultTransport() { return makeEnetTransport(); }

}  // namespace pc::net
