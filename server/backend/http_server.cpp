#include "backend/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr int kListenBacklog = 4096;
// Connections taken from the backlog in one go before the thread serves others again.
constexpr int kAcceptBurst = 256;
// A closing connection reads what the client still sends for a moment, so that the client
// sees the last answer instead of a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr std::size_t kReadSize = 4096;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kBusyBody =
    R"({"error":{"code":"TOO_MANY_CONNECTIONS","message":"too many open connections"}})";

// The answer written (best effort) to a connection refused by a cap, before it is closed.
const std::string& busyAnswer() {
  static const std::string answer =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(kBusyBody.size()) + "\r\nConnection: close\r\nRetry-After: 1\r\n\r\n" + std::string(kBusyBody);
  return answer;
}

std::chrono::steady_clock::duration seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Closes the connection when it waits for a request; a busy one closes after its answer.
  virtual void stopIfIdle() = 0;
  // Cancels what the session waits for once its deadline has passed.
  virtual void checkDeadline(std::chrono::steady_clock::time_point now) = 0;
};

// One I/O thread and the sessions it runs.
// Deadlines are checked by one sweep per worker rather than a timer per operation: re-arming a
// timer for every read and write costs system calls on the hot path, and the deadlines are
// whole seconds.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);

// Requests that only read (GET, HEAD, OPTIONS) are answered as soon as they are parsed; the
// rest (posts, and answers handed back by other threads) wait in the worker's bulk queue,
// which runs a slice at a time. Between two slices the thread polls its sockets again, so a
// read arriving while dozens of posts are ready waits for one slice, not for all of them. A
// slice is at least as long as the reads answered since the last one: a flood of reads leaves
// the posts half the requests, never none.
constexpr int kBulkSlice = 8;

struct Worker {
  std::thread thread;
  std::mutex mutex;
  std::unordered_set<SessionBase*> sessions;
  asio::io_context io{1};
  asio::steady_timer sweep{io};
  // After the context, so it goes first: its jobs hold sessions, whose sockets need the
  // context and whose destructors leave the set above.
  std::mutex bulkMutex;
  std::deque<std::function<void()>> bulk;
  bool drainQueued = false;
  int readsSinceDrain = 0;  // the I/O thread's own

  // Queues a job for the bulk queue; any thread.
  void defer(std::function<void()> job) {
    bool post;
    {
      std::lock_guard lock(bulkMutex);
      bulk.push_back(std::move(job));
      post = !drainQueued;
      drainQueued = true;
    }
    // One wake-up for a burst: a commit handing back many answers posts a single drain.
    if (post) asio::post(io, [this] { drain(); });
  }

  void drain() {
    int slice = std::max(kBulkSlice, readsSinceDrain);
    readsSinceDrain = 0;
    for (int i = 0; i < slice; ++i) {
      std::function<void()> job;
      {
        std::lock_guard lock(bulkMutex);
        if (bulk.empty()) {
          drainQueued = false;
          return;
        }
        job = std::move(bulk.front());
        bulk.pop_front();
      }
      job();
    }
    {
      std::lock_guard lock(bulkMutex);
      if (bulk.empty()) {
        drainQueued = false;
        return;
      }
    }
    // Posted behind the socket poll: what became ready meanwhile comes first.
    asio::post(io, [this] { drain(); });
  }

  void startSweep() {
    sweep.expires_after(kSweepInterval);
    sweep.async_wait([this](error_code ec) {
      if (ec) return;
      auto now = std::chrono::steady_clock::now();
      {
        std::lock_guard lock(mutex);
        for (SessionBase* s : sessions) s->checkDeadline(now);
      }
      startSweep();
    });
  }
};

struct Listener {
  Listener(asio::io_context& io, HttpHandler& h) : acceptor(io), handler(h), retry(io) {}
  tcp::acceptor acceptor;
  HttpHandler& handler;
  std::optional<ssl::context> tls;
  asio::steady_timer retry;
};

}  // namespace

struct HttpServer::Impl {
  HttpLimits limits;
  std::vector<std::unique_ptr<Worker>> workers;
  std::list<Listener> listeners;
  std::atomic<size_t> nextWorkerIndex{0};
  std::atomic<bool> stopping{false};
  bool running = false;
  std::unordered_set<std::string> uncapped;

  std::mutex countMutex;
  std::condition_variable allClosed;
  std::unordered_map<std::string, int> perAddress;
  std::uint64_t open = 0;
  std::atomic<std::uint64_t> accepted{0}, refused{0}, timedOut{0}, headerTooLarge{0}, bodyTooLarge{0};

  void accept(Listener& l);
  void take(Listener& l, Worker& w, tcp::socket socket);
  Worker& nextWorker() { return *workers[nextWorkerIndex.fetch_add(1, std::memory_order_relaxed) % workers.size()]; }
  bool admit(const std::string& address);
  void release(const std::string& address);
};

namespace {

// Holds a connection's place in the caps until the session ends.
class Admission {
 public:
  Admission(HttpServer::Impl& impl, std::string address) : impl_(impl), address_(std::move(address)) {}
  ~Admission() { impl_.release(address_); }
  const std::string& address() const { return address_; }

 private:
  HttpServer::Impl& impl_;
  std::string address_;
};

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

  Session(Stream stream, HttpServer::Impl& impl, Worker& worker, HttpHandler& handler,
          std::unique_ptr<Admission> admission)
      : stream_(std::move(stream)), impl_(impl), worker_(worker), handler_(handler), admission_(std::move(admission)) {}

  ~Session() override {
    std::lock_guard lock(worker_.mutex);
    worker_.sessions.erase(this);
  }

  void start() {
    {
      std::lock_guard lock(worker_.mutex);
      worker_.sessions.insert(this);
    }
    if (impl_.stopping) return;
    if constexpr (!kTls) {
      // Reads after a readiness wait must not block the thread.
      error_code ignored;
      lowest().non_blocking(true, ignored);
    }
    if constexpr (kTls) {
      setDeadline(impl_.limits.headerSeconds);
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](error_code ec) {
        if (ec) return (void)self->timedOutIf(ec);
        self->waitForRequest();
      });
    } else {
      waitForRequest();
    }
  }

  void stopIfIdle() override {
    if (idle_ || lingering_) {
      error_code ignored;
      lowest().cancel(ignored);
    }
  }

  void checkDeadline(std::chrono::steady_clock::time_point now) override {
    if (now < deadline_) return;
    deadline_ = std::chrono::steady_clock::time_point::max();
    expired_ = true;
    error_code ignored;
    lowest().cancel(ignored);
  }

 private:
  // The socket itself, without a stream wrapper's timer and rate policy on every operation:
  // deadlines are the sweep's.
  tcp::socket& lowest() { return beast::get_lowest_layer(stream_); }

  void setDeadline(double secondsFromNow) {
    expired_ = false;
    deadline_ = std::chrono::steady_clock::now() + seconds(secondsFromNow);
  }
  void clearDeadline() { deadline_ = std::chrono::steady_clock::time_point::max(); }

  // True (and counted) when `ec` is the cancellation of a passed deadline; a passed
  // idle deadline is not counted: closing idle connections is the keep-alive timeout's job.
  bool timedOutIf(const error_code& ec, bool count = true) {
    if (!expired_ || ec != asio::error::operation_aborted) return false;
    if (count && !lingering_) impl_.timedOut.fetch_add(1, std::memory_order_relaxed);
    return true;
  }

  // Reads what has arrived into the buffer. A plain socket waits until it is readable, then
  // reads: an asynchronous read would first try at once, and right after an answer that try
  // finds nothing (a wasted system call per request). TLS may hold decrypted bytes: it reads.
  template <class Handler>
  void readSome(Handler&& handler) {
    if constexpr (kTls) {
      stream_.async_read_some(buffer_.prepare(kReadSize), std::forward<Handler>(handler));
    } else {
      lowest().async_wait(tcp::socket::wait_read, [this, h = std::forward<Handler>(handler)](error_code ec) mutable {
        if (ec) return h(ec, 0);
        std::size_t n = lowest().read_some(buffer_.prepare(kReadSize), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) return readSome(std::move(h));
        if (ec) return h(ec, 0);
        h(ec, n);
      });
    }
  }

  // Idle until the first byte of the next request (the keep-alive timeout), then the request.
  void waitForRequest() {
    if (impl_.stopping) return closeGracefully();
    if (buffer_.size() > 0) return startRequest();
    idle_ = true;
    setDeadline(impl_.limits.keepAliveSeconds);
    readSome([self = this->shared_from_this()](error_code ec, std::size_t n) {
      self->idle_ = false;
      if (ec) {
        // An idle connection that times out or is closed at a stop is not an error.
        return;
      }
      self->buffer_.commit(n);
      self->startRequest();
    });
  }

  void startRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(impl_.limits.maxHeaderBytes));
    parser_->body_limit(impl_.limits.maxBodyBytes);
    headDone_ = false;
    setDeadline(impl_.limits.headerSeconds);
    parse();
  }

  // Feeds what the buffer holds to the parser, and reads more only when it needs more: a
  // request that arrived whole is parsed in place, without a composed read and its posts.
  // The parser applies the header and body limits as the bytes come, in every encoding.
  void parse() {
    for (;;) {
      error_code ec;
      std::size_t used = buffer_.size() > 0 ? parser_->put(buffer_.data(), ec) : 0;
      buffer_.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        used = 0;
      }
      if (ec) return parseFailed(ec);
      if (!headDone_ && parser_->is_header_done()) {
        headDone_ = true;
        if (!onHead()) return;
      }
      if (parser_->is_done()) return onBody({});
      if (used == 0 || buffer_.size() == 0) break;
    }
    readSome([self = this->shared_from_this()](error_code ec, std::size_t n) {
      if (ec) return self->failedRead(ec);
      self->buffer_.commit(n);
      self->parse();
    });
  }

  void parseFailed(const error_code& ec) {
    if (!headDone_) fillStartLine();
    if (ec == http::error::header_limit) {
      impl_.headerTooLarge.fetch_add(1, std::memory_order_relaxed);
      return refuse(431);
    }
    if (ec == http::error::body_limit) {
      // Over the limit, declared or streamed (chunked): refused without reading the rest.
      impl_.bodyTooLarge.fetch_add(1, std::memory_order_relaxed);
      return refuse(413);
    }
    failedRead(ec);
  }

  void fillStartLine() {
    auto& msg = parser_->get();
    request_ = HttpRequest{};
    request_.start = HttpClock::now();
    request_.peer = admission_->address();
    request_.method = std::string(msg.method_string());
    request_.target = std::string(msg.target());
    size_t q = request_.target.find('?');
    request_.path = request_.target.substr(0, q);
    if (q != std::string::npos) request_.query = request_.target.substr(q + 1);
  }

  // The head is whole: checks it, copies it out; false when the request is refused or the
  // parse goes on after a 100 Continue.
  bool onHead() {
    fillStartLine();
    auto& msg = parser_->get();
    size_t count = static_cast<size_t>(std::distance(msg.begin(), msg.end()));
    if (count > impl_.limits.maxHeaderCount) {
      impl_.headerTooLarge.fetch_add(1, std::memory_order_relaxed);
      refuse(431);
      return false;
    }
    request_.headers.reserve(count);
    for (const auto& field : msg)
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    // A declared length beyond the limit is refused before a byte of it is read.
    if (auto length = parser_->content_length(); length && *length > impl_.limits.maxBodyBytes) {
      impl_.bodyTooLarge.fetch_add(1, std::memory_order_relaxed);
      refuse(413);
      return false;
    }
    if (parser_->is_done()) return true;
    setDeadline(impl_.limits.bodySeconds);
    if (beast::iequals(msg[http::field::expect], "100-continue")) {
      asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = this->shared_from_this()](error_code e, std::size_t) {
                          if (e) return (void)self->timedOutIf(e);
                          self->parse();
                        });
      return false;
    }
    return true;
  }

  void failedRead(const error_code& ec) {
    timedOutIf(ec);
    // Malformed HTTP gets an answer; a peer that went away or ran out of time does not.
    if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
      return refuse(400);
  }

  void onBody(error_code ec) {
    if (ec == http::error::body_limit) {
      impl_.bodyTooLarge.fetch_add(1, std::memory_order_relaxed);
      return refuse(413);
    }
    if (ec) return failedRead(ec);
    clearDeadline();
    auto& msg = parser_->get();
    request_.keepAlive = msg.keep_alive();
    http10_ = msg.version() == 10;
    request_.body = std::move(msg.body());
    bool light = msg.method() == http::verb::get || msg.method() == http::verb::head ||
                 msg.method() == http::verb::options;
    parser_.reset();
    if (light) {
      ++worker_.readsSinceDrain;
      return dispatchRequest();
    }
    worker_.defer([self = this->shared_from_this()] { self->dispatchRequest(); });
  }

  void dispatchRequest() {
    handler_.handle(request_, [self = this->shared_from_this()](HttpResponse response) {
      auto& s = *self;
      if (s.worker_.io.get_executor().running_in_this_thread()) return s.write(std::move(response));
      s.worker_.defer([self = std::move(self), response = std::move(response)]() mutable {
        self->write(std::move(response));
      });
    });
  }

  void refuse(int status) {
    HttpResponse response = handler_.refusal(request_, status);
    response.close = true;
    write(std::move(response));
  }

  void write(HttpResponse response) {
    bool keep = request_.keepAlive && !response.close && !impl_.stopping;
    // The head is written by hand: one string, no field container to fill and walk.
    head_.clear();
    head_ += http10_ ? "HTTP/1.0 " : "HTTP/1.1 ";
    head_ += std::to_string(response.status);
    head_ += ' ';
    head_ += std::string_view(http::obsolete_reason(static_cast<http::status>(response.status)));
    head_ += "\r\n";
    if (!response.contentType.empty()) {
      head_ += "Content-Type: ";
      head_ += response.contentType;
      head_ += "\r\n";
    }
    for (const auto& [name, value] : response.headers) {
      head_ += name;
      head_ += ": ";
      head_ += value;
      head_ += "\r\n";
    }
    bool bodyless = response.status < 200 || response.status == 204 || response.status == 304;
    if (!bodyless) {
      head_ += "Content-Length: ";
      head_ += std::to_string(response.sharedBody ? response.sharedBody->size() : response.body.size());
      head_ += "\r\n";
    }
    if (!keep)
      head_ += "Connection: close\r\n";
    else if (http10_)
      head_ += "Connection: keep-alive\r\n";
    head_ += "\r\n";
    body_ = (bodyless || response.headOnly) ? std::string() : std::move(response.body);
    response.body.clear();
    // Held until written.
    if (!bodyless && !response.headOnly) sharedBody_ = std::move(response.sharedBody);
    const std::string& body = sharedBody_ ? *sharedBody_ : body_;
    // Counted before the bytes go out, so a client that has its answer also finds it counted.
    double elapsed = std::chrono::duration<double>(HttpClock::now() - request_.start).count();
    handler_.answered(request_, response, elapsed);
    setDeadline(impl_.limits.writeSeconds);
    std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body)};
    if constexpr (!kTls) {
      // Written at once where the socket takes it all (nearly always): no completion handler
      // to queue behind every other ready connection before this one reads its next request.
      std::size_t total = head_.size() + body.size(), sent = 0;
      error_code ec;
      while (sent < total && !ec) sent += lowest().write_some(unsent(buffers, sent), ec);
      if (sent == total || (ec && ec != asio::error::would_block && ec != asio::error::try_again)) {
        // A pipelined request already in the buffer runs from the queue, not from this stack.
        if (ec || !keep || buffer_.size() == 0) return onWritten(ec, keep);
        return asio::post(lowest().get_executor(),
                          [self = this->shared_from_this(), keep] { self->onWritten({}, keep); });
      }
      asio::async_write(stream_, unsent(buffers, sent),
                        [self = this->shared_from_this(), keep](error_code e, std::size_t) {
                          self->onWritten(e, keep);
                        });
      return;
    }
    asio::async_write(stream_, buffers, [self = this->shared_from_this(), keep](error_code ec, std::size_t) {
      self->onWritten(ec, keep);
    });
  }

  // What of `buffers` is left after its first `sent` bytes.
  static std::array<asio::const_buffer, 2> unsent(const std::array<asio::const_buffer, 2>& buffers,
                                                  std::size_t sent) {
    std::array<asio::const_buffer, 2> rest = buffers;
    for (auto& b : rest) {
      std::size_t skip = std::min(sent, b.size());
      b += skip;
      sent -= skip;
    }
    return rest;
  }

  void onWritten(error_code ec, bool keep) {
    clearDeadline();
    body_.clear();
    sharedBody_.reset();
    if (ec) return (void)timedOutIf(ec);
    if (!keep) return closeGracefully();
    waitForRequest();
  }

  void closeGracefully() {
    if constexpr (kTls) {
      setDeadline(std::chrono::duration<double>(kLingerTime).count());
      lingering_ = true;
      stream_.async_shutdown([self = this->shared_from_this()](error_code) {});
    } else {
      error_code ignored;
      lowest().shutdown(tcp::socket::shutdown_send, ignored);
      if (impl_.stopping) return;
      setDeadline(std::chrono::duration<double>(kLingerTime).count());
      lingering_ = true;
      linger();
    }
  }

  void linger() {
    buffer_.clear();
    lowest().async_read_some(buffer_.prepare(16384), [self = this->shared_from_this()](error_code ec, std::size_t n) {
      self->lingered_ += n;
      if (ec || self->lingered_ > kLingerBytes) return;
      self->linger();
    });
  }

  Stream stream_;
  HttpServer::Impl& impl_;
  Worker& worker_;
  HttpHandler& handler_;
  std::unique_ptr<Admission> admission_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpRequest request_;
  std::string head_, body_;
  std::shared_ptr<const std::string> sharedBody_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  bool expired_ = false;
  bool http10_ = false;
  bool idle_ = false;
  bool headDone_ = false;
  bool lingering_ = false;
  std::size_t lingered_ = 0;
};

}  // namespace

bool HttpServer::Impl::admit(const std::string& address) {
  std::lock_guard lock(countMutex);
  if (open >= static_cast<std::uint64_t>(limits.maxConnections)) return false;
  if (!uncapped.count(address)) {
    int& n = perAddress[address];
    if (n >= limits.maxConnectionsPerAddress) {
      if (n == 0) perAddress.erase(address);
      return false;
    }
    ++n;
  }
  ++open;
  return true;
}

void HttpServer::Impl::release(const std::string& address) {
  std::lock_guard lock(countMutex);
  if (!uncapped.count(address)) {
    auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
  }
  if (--open == 0) allClosed.notify_all();
}

void HttpServer::Impl::accept(Listener& l) {
  Worker& w = nextWorker();
  l.acceptor.async_accept(w.io, [this, &l, &w](error_code ec, tcp::socket socket) {
    if (stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of file descriptors or a similar passing failure: try again shortly, without spinning.
      l.retry.expires_after(std::chrono::milliseconds(50));
      l.retry.async_wait([this, &l](error_code e) {
        if (!e && !stopping) accept(l);
      });
      return;
    }
    take(l, w, std::move(socket));
    // Take in what else waits in the backlog now rather than one connection per trip through
    // the thread's queue: under load a trip is long, and a new client would wait behind every
    // connection queued before it (a connect flood would hold honest clients for seconds).
    for (int i = 1; i < kAcceptBurst && !stopping; ++i) {
      Worker& next = nextWorker();
      tcp::socket more(next.io);
      error_code e;
      l.acceptor.accept(more, e);
      if (e) break;  // the backlog is empty (would block), or a failure the async accept meets again
      take(l, next, std::move(more));
    }
    accept(l);
  });
}

void HttpServer::Impl::take(Listener& l, Worker& w, tcp::socket socket) {
  accepted.fetch_add(1, std::memory_order_relaxed);
  error_code peerError;
  auto endpoint = socket.remote_endpoint(peerError);
  std::string address = peerError ? std::string() : endpoint.address().to_string();
  if (peerError || !admit(address)) {
    refused.fetch_add(1, std::memory_order_relaxed);
    if (!l.tls) {
      error_code ignored;
      socket.non_blocking(true, ignored);
      socket.write_some(asio::buffer(busyAnswer()), ignored);
    }
    error_code ignored;
    socket.close(ignored);
    return;
  }
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  auto admission = std::make_unique<Admission>(*this, std::move(address));
  if (l.tls) {
    using Stream = beast::ssl_stream<tcp::socket>;
    auto s = std::make_shared<Session<Stream>>(Stream(std::move(socket), *l.tls), *this, w, l.handler,
                                               std::move(admission));
    asio::post(w.io, [s] { s->start(); });
  } else {
    auto s = std::make_shared<Session<tcp::socket>>(std::move(socket), *this, w, l.handler, std::move(admission));
    asio::post(w.io, [s] { s->start(); });
  }
}

HttpServer::HttpServer(int ioThreads, HttpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->limits = std::move(limits);
  for (const auto& a : impl_->limits.uncappedAddresses) impl_->uncapped.insert(a);
  for (int i = 0; i < std::max(1, ioThreads); ++i) impl_->workers.push_back(std::make_unique<Worker>());
}

HttpServer::~HttpServer() {
  stop();
  // Acceptors before the contexts they run on.
  impl_->listeners.clear();
  impl_->workers.clear();
}

int HttpServer::listen(const std::string& bind, int port, HttpHandler& handler, std::string& error,
                       const std::string& tlsCert, const std::string& tlsKey) {
  Impl& s = *impl_;
  error_code ec;
  auto address = asio::ip::make_address(bind, ec);
  if (ec) {
    error = "cannot listen on " + bind + ":" + std::to_string(port) + ": not an IP address";
    return 0;
  }
  Listener& l = s.listeners.emplace_back(s.workers[0]->io, handler);
  if (!tlsCert.empty()) {
    try {
      l.tls.emplace(ssl::context::tls_server);
      l.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
      l.tls->use_certificate_chain_file(tlsCert);
      l.tls->use_private_key_file(tlsKey, ssl::context::pem);
    } catch (const std::exception&) {
      s.listeners.pop_back();
      error = "cannot load the TLS certificate or key";
      return 0;
    }
  }
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  // SO_REUSEADDR only (no SO_REUSEPORT): a second backend must fail to bind a port in use.
  l.acceptor.open(endpoint.protocol(), ec);
  if (!ec) l.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) l.acceptor.bind(endpoint, ec);
  if (!ec) l.acceptor.listen(kListenBacklog, ec);
  if (!ec) l.acceptor.non_blocking(true, ec);  // the accept burst stops at an empty backlog
  if (ec) {
    s.listeners.pop_back();
    error = "cannot listen on " + bind + ":" + std::to_string(port) + ": " + ec.message();
    return 0;
  }
  int bound = l.acceptor.local_endpoint().port();
  s.accept(l);
  return bound;
}

void HttpServer::run() {
  Impl& s = *impl_;
  if (s.running) return;
  s.running = true;
  for (auto& w : s.workers) {
    Worker* worker = w.get();
    worker->thread = std::thread([worker] {
      auto guard = asio::make_work_guard(worker->io);
      worker->startSweep();
      worker->io.run();
    });
  }
}

void HttpServer::stop(std::chrono::milliseconds grace) {
  Impl& s = *impl_;
  if (s.stopping.exchange(true)) return;
  for (auto& l : s.listeners)
    asio::post(l.acceptor.get_executor(), [&l] {
      error_code ignored;
      l.acceptor.close(ignored);
      l.retry.cancel();
    });
  for (auto& w : s.workers)
    asio::post(w->io, [worker = w.get()] {
      std::lock_guard lock(worker->mutex);
      for (SessionBase* session : worker->sessions) session->stopIfIdle();
    });
  if (s.running) {
    std::unique_lock lock(s.countMutex);
    s.allClosed.wait_for(lock, grace, [&] { return s.open == 0; });
  }
  for (auto& w : s.workers) w->io.stop();
  for (auto& w : s.workers)
    if (w->thread.joinable()) w->thread.join();
}

HttpStats HttpServer::stats() const {
  const Impl& s = *impl_;
  HttpStats out;
  {
    std::lock_guard lock(const_cast<Impl&>(s).countMutex);
    out.open = s.open;
  }
  out.accepted = s.accepted.load();
  out.refused = s.refused.load();
  out.timedOut = s.timedOut.load();
  out.headerTooLarge = s.headerTooLarge.load();
  out.bodyTooLarge = s.bodyTooLarge.load();
  return out;
}

}  // namespace backend
