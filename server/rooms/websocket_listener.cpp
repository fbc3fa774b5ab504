#include "server/rooms/websocket_listener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <unordered_map>

#include "net/limits.h"

namespace pc::rooms {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {
// A peer that falls this far behind (bytes queued and not yet written) is dropped: it would
// otherwise hold the server's memory without bound.
constexpr size_t kMaxQueuedBytes = 1 << 20;
}  // namespace

struct WebSocketListener::Impl {
  struct Session : std::enable_shared_from_this<Session> {
    Session(Impl& o, tcp::socket socket) : owner(o), ws(std::move(socket)) {}
    Impl& owner;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer in;
    std::deque<std::vector<uint8_t>> out;
    size_t queuedBytes = 0;
    PeerId id = 0;
    bool writing = false;
    bool closing = false;  // no more reads are reported; close once the queue is empty
    bool gone = false;     // the socket is finished
    uint16_t closeCode = websocket::close_code::normal;
  };

  Handlers handlers;
  std::function<void(const std::string&)> log;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::unordered_map<PeerId, std::shared_ptr<Session>> sessions;
  std::vector<PeerId> lost;                     // reported to the handlers at the next poll, never from inside a send
  std::vector<std::weak_ptr<Session>> closing;  // close handshakes under way (cut at shutdown)
  // While opened() runs: the session being opened, and a close() the handler asked for on it.
  Session* opening = nullptr;
  std::optional<std::pair<PeerId, uint16_t>> closeWhileOpening;

  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        socket.set_option(tcp::no_delay(true), ec);
        auto s = std::make_shared<Session>(*this, std::move(socket));
        handshake(s);
      }
      accept();
    });
  }

  void handshake(const std::shared_ptr<Session>& s) {
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(10);
    t.idle_timeout = std::chrono::seconds(20);  // pings keep a quiet but live browser connected
    t.keep_alive_pings = true;
    s->ws.set_option(t);
    s->ws.read_message_max(net::kMaxPacketBytes + 1);
    s->ws.binary(true);
    s->ws.async_accept([this, s](beast::error_code ec) {
      if (ec) return;  // not a WebSocket client, or it gave up: nothing to tell the service
      std::string address = remoteAddress(*s);
      opening = s.get();
      closeWhileOpening.reset();
      PeerId id = handlers.opened ? handlers.opened(address) : 0;
      opening = nullptr;
      if (id == 0) {
        s->closeCode = websocket::close_code::try_again_later;
        s->closing = true;
        finish(s);
        return;
      }
      s->id = id;
      if (closeWhileOpening && closeWhileOpening->first == id) {  // refused by the service at once
        s->closeCode = closeWhileOpening->second;
        s->closing = true;
        finish(s);
        return;
      }
      sessions[id] = s;
      read(s);
    });
  }

  // The peer's IP address; an IPv4 peer on a dual-stack socket as plain IPv4, so that it counts
  // against the same per-address cap as over ENet. Empty when the socket has none.
  static std::string remoteAddress(Session& s) {
    beast::error_code ec;
    auto ep = beast::get_lowest_layer(s.ws).socket().remote_endpoint(ec);
    if (ec) return {};
    auto a = ep.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a.to_string();
  }

  void read(const std::shared_ptr<Session>& s) {
    s->ws.async_read(s->in, [this, s](beast::error_code ec, size_t) {
      if (s->closing || s->gone) return;
      if (ec) {
        lose(s);
        return;
      }
      auto data = static_cast<const uint8_t*>(s->in.cdata().data());
      size_t size = s->in.size();
      if (!s->ws.got_binary() || size < 1 || data[0] >= net::kChannelCount) {
        log("websocket peer " + std::to_string(s->id) + " sent a message that is not a packet; dropped");
        s->closeCode = uint16_t(kCloseCodeBase + 1);  // malformed
        s->closing = true;
        finish(s);
        lose(s);
        return;
      }
      if (handlers.received) handlers.received(s->id, data[0], data + 1, size - 1);
      s->in.consume(size);
      read(s);
    });
  }

  // The peer is gone on its own side (or broke the protocol): the service hears of it at the
  // next poll.
  void lose(const std::shared_ptr<Session>& s) {
    if (s->id == 0 || !sessions.count(s->id)) return;
    sessions.erase(s->id);
    lost.push_back(s->id);
    s->closing = true;
    s->gone = true;
    beast::error_code ignored;
    beast::get_lowest_layer(s->ws).socket().close(ignored);
  }

  void write(const std::shared_ptr<Session>& s) {
    if (s->writing || s->gone) return;
    if (s->out.empty()) {
      if (s->closing) finish(s);
      return;
    }
    s->writing = true;
    s->ws.async_write(asio::buffer(s->out.front()), [this, s](beast::error_code ec, size_t) {
      s->writing = false;
      if (ec) {
        if (!s->closing) lose(s);
        s->gone = true;
        return;
      }
      s->queuedBytes -= s->out.front().size();
      s->out.pop_front();
      write(s);
    });
  }

  // Sends the close frame once nothing is left to write.
  void finish(const std::shared_ptr<Session>& s) {
    if (s->gone || s->writing || !s->out.empty()) return;
    s->gone = true;
    closing.push_back(s);
    s->ws.async_close(websocket::close_reason(s->closeCode), [s](beast::error_code) {
      beast::error_code ignored;
      beast::get_lowest_layer(s->ws).socket().close(ignored);
    });
  }
};

WebSocketListener::WebSocketListener(Handlers handlers, std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->log = log ? std::move(log) : [](const std::string&) {};
}

WebSocketListener::~WebSocketListener() = default;

std::optional<uint16_t> WebSocketListener::start(const std::string& bindAddress, uint16_t port, std::string* error) {
  Impl& s = *impl_;
  beast::error_code ec;
  auto address = asio::ip::make_address(bindAddress, ec);
  if (ec) {
    if (error) *error = "bad bind address " + bindAddress;
    return std::nullopt;
  }
  tcp::endpoint ep(address, port);
  s.acceptor.open(ep.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(ep, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = "cannot listen on " + bindAddress + ":" + std::to_string(port) + " (" + ec.message() + ")";
    return std::nullopt;
  }
  s.accept();
  return s.acceptor.local_endpoint().port();
}

void WebSocketListener::poll() {
  Impl& s = *impl_;
  if (s.io.stopped()) s.io.restart();
  s.io.poll();
  if (s.closing.size() > 64) {  // forget the finished ones now and then
    std::vector<std::weak_ptr<Impl::Session>> still;
    for (auto& w : s.closing)
      if (!w.expired()) still.push_back(w);
    s.closing.swap(still);
  }
  std::vector<PeerId> lost;
  lost.swap(s.lost);
  for (PeerId id : lost)
    if (s.handlers.closed) s.handlers.closed(id);
}

bool WebSocketListener::owns(PeerId peer) const { return impl_->sessions.count(peer) != 0; }

size_t WebSocketListener::connections() const { return impl_->sessions.size(); }

void WebSocketListener::send(PeerId peer, uint8_t channel, const std::vector<uint8_t>& packet) {
  Impl& s = *impl_;
  auto it = s.sessions.find(peer);
  if (it == s.sessions.end()) return;
  auto session = it->second;
  if (session->closing) return;
  if (session->queuedBytes + packet.size() + 1 > kMaxQueuedBytes) {
    s.log("websocket peer " + std::to_string(peer) + " is not reading; dropped");
    s.lose(session);
    return;
  }
  std::vector<uint8_t> frame;
  frame.reserve(packet.size() + 1);
  frame.push_back(channel);
  frame.insert(frame.end(), packet.begin(), packet.end());
  session->queuedBytes += frame.size();
  session->out.push_back(std::move(frame));
  s.write(session);
}

void WebSocketListener::close(PeerId peer, uint32_t reason) {
  Impl& s = *impl_;
  auto it = s.sessions.find(peer);
  if (it == s.sessions.end()) {
    if (s.opening) s.closeWhileOpening.emplace(peer, uint16_t(kCloseCodeBase + (reason & 0xff)));
    return;
  }
  auto session = it->second;
  s.sessions.erase(it);
  session->closing = true;
  session->closeCode = uint16_t(kCloseCodeBase + (reason & 0xff));
  s.finish(session);
}

void WebSocketListener::shutdown(uint32_t reason, double seconds) {
  Impl& s = *impl_;
  beast::error_code ignored;
  s.acceptor.close(ignored);
  std::vector<PeerId> ids;
  for (auto& [id, session] : s.sessions) ids.push_back(id);
  for (PeerId id : ids) close(id, reason);
  if (s.io.stopped()) s.io.restart();
  s.io.run_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
  // Whatever has not finished its close handshake by now is cut: a peer waits for the server
  // to end the TCP connection after the close frames.
  for (auto& w : s.closing)
    if (auto session = w.lock()) beast::get_lowest_layer(session->ws).socket().close(ignored);
  s.closing.clear();
  s.io.poll();
  s.io.stop();
}

}  // namespace pc::rooms
