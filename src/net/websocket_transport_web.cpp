// The browser's transport: one WebSocket to the room service (emscripten's WebSocket API).
// Each binary message is one packet with its channel byte in front; both channels arrive in
// order (WebSocket is one reliable stream). The server's close code 4000 + N carries the drop
// reason N.
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include "net/limits.h"
#include "net/transport.h"

namespace pc::net {

namespace {

// clang-format off
// wss:// on a page served over https (browsers refuse plain ws:// there).
EM_JS(int, js_page_is_secure, (), { return window.location.protocol === 'https:' ? 1 : 0; });
// clang-format on

constexpr unsigned short kCloseCodeBase = 4000;

class WebSocketTransport final : public Transport {
 public:
  ~WebSocketTransport() override { release(); }

  bool connect(const std::string& host, uint16_t port, std::string& error) override {
    if (socket_ > 0) {
      error = "already connected";
      return false;
    }
    if (!emscripten_websocket_is_supported()) {
      error = "this browser has no WebSocket";
      return false;
    }
    bool v6 = host.find(':') != std::string::npos;
    std::string url = std::string(js_page_is_secure() ? "wss://" : "ws://") + (v6 ? "[" + host + "]" : host) + ":" +
                      std::to_string(port) + "/";
    EmscriptenWebSocketCreateAttributes attr;
    emscripten_websocket_init_create_attributes(&attr);
    attr.url = url.c_str();
    attr.protocols = nullptr;
    attr.createOnMainThread = EM_TRUE;
    EMSCRIPTEN_WEBSOCKET_T ws = emscripten_websocket_new(&attr);
    if (ws <= 0) {
      error = "cannot open a WebSocket to " + url;
      return false;
    }
    socket_ = ws;
    open_ = false;
    emscripten_websocket_set_onopen_callback(ws, this, &WebSocketTransport::onOpen);
    emscripten_websocket_set_onmessage_callback(ws, this, &WebSocketTransport::onMessage);
    emscripten_websocket_set_onerror_callback(ws, this, &WebSocketTransport::onError);
    emscripten_websocket_set_onclose_callback(ws, this, &WebSocketTransport::onClose);
    return true;
  }

  void send(uint8_t channel, const std::vector<uint8_t>& packet) override {
    if (socket_ <= 0 || !open_) return;
    frame_.clear();
    frame_.push_back(channel);
    frame_.insert(frame_.end(), packet.begin(), packet.end());
    emscripten_websocket_send_binary(socket_, frame_.data(), static_cast<uint32_t>(frame_.size()));
  }

  void poll(std::vector<TransportEvent>& out) override {
    for (auto& e : events_) out.push_back(std::move(e));
    events_.clear();
  }

  void disconnect() override {
    if (socket_ <= 0) return;
    emscripten_websocket_close(socket_, 1000, "bye");
    release();
    events_.clear();
  }

 private:
  void release() {
    if (socket_ <= 0) return;
    // Deleting drops the callbacks, so nothing reaches this object once it is gone.
    emscripten_websocket_delete(socket_);
    socket_ = 0;
    open_ = false;
  }

  static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    auto* t = static_cast<WebSocketTransport*>(user);
    t->open_ = true;
    TransportEvent e;
    e.kind = TransportEvent::Connected;
    t->events_.push_back(std::move(e));
    return EM_TRUE;
  }

  static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* m, void* user) {
    auto* t = static_cast<WebSocketTransport*>(user);
    if (m->isText || m->numBytes < 1 || m->data[0] >= kChannelCount) return EM_TRUE;  // not a packet
    TransportEvent e;
    e.kind = TransportEvent::Received;
    e.channel = m->data[0];
    e.data.assign(m->data + 1, m->data + m->numBytes);
    t->events_.push_back(std::move(e));
    return EM_TRUE;
  }

  static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void*) {
    return EM_TRUE;  // a close event always follows, and says more
  }

  static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* c, void* user) {
    auto* t = static_cast<WebSocketTransport*>(user);
    TransportEvent e;
    e.kind = t->open_ ? TransportEvent::Disconnected : TransportEvent::ConnectFailed;
    if (c->code >= kCloseCodeBase && c->code < kCloseCodeBase + 256) e.code = c->code - kCloseCodeBase;
    t->events_.push_back(std::move(e));
    t->release();
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
  bool open_ = false;
  std::vector<uint8_t> frame_;
  std::vector<TransportEvent> events_;
};

}  // namespace

std::unique_ptr<Transport> makeDefaultTransport() { return std::make_unique<WebSocketTransport>(); }

}  // namespace pc::net
