/*
 * Drives one WebSocket connection without a thread of its own. connect(), sendRaw() and
 * disconnect() start asynchronous work on io_, whose handlers run inside poll() or the short run
 * in disconnect(). Handlers put what happened into events_, and poll() hands that over. After the
 * handshake one read is kept pending and starts the next, while outgoing messages queue in out_
 * and are written one by one.
 */
#pragma once
// A desktop WebSocket client transport (Boost.Beast) for the tests: it speaks to the room
// server's WebSocket listener exactly as the browser's transport does (one binary message per
// packet, channel byte first, close code 4000 + drop reason), pumped from poll().
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>

#include "net/transport.h"

namespace pc::rooms::test {

class WebSocketClientTransport final : public net::Transport {
 public:
  using tcp = boost::asio::ip::tcp;
  ~WebSocketClientTransport() override {
    boost::beast::error_code ec;
    if (ws_) boost::beast::get_lowest_layer(*ws_).socket().close(ec);
    ws_.reset();
  }

  // Takes a numeric address, since make_address() throws on a host name. Connection failures come
  // later as an event, so true means only that the attempt began.
  bool connect(const std::string& host, uint16_t port, std::string& error) override {
    ws_ = std::make_unique<Stream>(io_);
    ws_->binary(true);
    host_ = host + ":" + std::to_string(port);
    tcp::endpoint ep(boost::asio::ip::make_address(host), port);
    boost::beast::get_lowest_layer(*ws_).async_connect(ep, [this](boost::beast::error_code ec) {
      if (ec) return fail();
      ws_->async_handshake(host_, "/", [this](boost::beast::error_code ec2) {
        if (ec2) return fail();
        open_ = true;
        push(net::TransportEvent::Connected);
        read();
      });
    });
    return true;
  }

  void send(uint8_t channel, const std::vector<uint8_t>& packet) override {
    if (!open_) return;
    std::vector<uint8_t> frame{channel};
    frame.insert(frame.end(), packet.begin(), packet.end());
    sendRaw(std::move(frame), true);
  }

  // A message as it is, binary or text (tests of what the server refuses).
  void sendRaw(std::vector<uint8_t> bytes, bool binary) {
    out_.push_back({std::move(bytes), binary});
    write();
  }

  void poll(std::vector<net::TransportEvent>& out) override {
    // io_ stops when it runs out of work and would then run nothing until restarted.
    if (io_.stopped()) io_.restart();
    io_.poll();
    for (auto& e : events_) out.push_back(std::move(e));
    events_.clear();
  }

  void disconnect() override {
    if (!ws_ || !open_) return;
    // Cleared first, so that the read which ends with the close reports no Disconnected event.
    open_ = false;
    ws_->async_close(boost::beast::websocket::close_code::normal, [](boost::beast::error_code) {});
    io_.run_for(std::chrono::milliseconds(200));
  }

  bool isOpen() const { return open_; }

 private:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
  void push(net::TransportEvent::Kind kind, uint32_t code = 0) {
    net::TransportEvent e;
    e.kind = kind;
    e.code = code;
    events_.push_back(std::move(e));
  }
  void fail() { push(net::TransportEvent::ConnectFailed); }
  void read() {
    ws_->async_read(in_, [this](boost::beast::error_code ec, size_t) {
      if (ec) {
        if (!open_) return;
        open_ = false;
        uint32_t code = 0;
        auto reason = ws_->reason();
        // 4003 becomes 3. Codes outside 4000 to 4255 leave 0, as they carry no drop reason.
        if (reason.code >= 4000 && reason.code < 4256) code = reason.code - 4000;
        push(net::TransportEvent::Disconnected, code);
        return;
      }
      auto* d = static_cast<const uint8_t*>(in_.cdata().data());
      // A message without even a channel byte is passed over.
      if (in_.size() >= 1) {
        net::TransportEvent e;
        e.kind = net::TransportEvent::Received;
        e.channel = d[0];
        e.data.assign(d + 1, d + in_.size());
        events_.push_back(std::move(e));
      }
      // async_read appends to the buffer, so an old message left here would run into the next.
      in_.consume(in_.size());
      read();
    });
  }
  void write() {
    // Beast allows one write at a time. The front message stays in the queue until its handler
    // runs, because the write reads straight from its bytes.
    if (writing_ || out_.empty() || !ws_) return;
    writing_ = true;
    ws_->binary(out_.front().second);
    ws_->async_write(boost::asio::buffer(out_.front().first), [this](boost::beast::error_code, size_t) {
      writing_ = false;
      out_.pop_front();
      write();
    });
  }

  boost::asio::io_context io_;
  std::unique_ptr<Stream> ws_;
  std::string host_;
  boost::beast::flat_buffer in_;
  std::deque<std::pair<std::vector<uint8_t>, bool>> out_;
  bool writing_ = false, open_ = false;
  std::vector<net::TransportEvent> events_;
};

}  // namespace pc::rooms::test
