#include "net/http/http_json_client.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace pc::http {
namespace {

std::chrono::microseconds toMicros(double seconds) {
  return std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

HttpJsonResponse toResponse(const httplib::Result& result) {
  if (!result) {
    HttpJsonResponse out;
    out.error = "request failed: " + httplib::to_string(result.error());
    return out;
  }
  return toJsonResponse(result->status, result->body);
}

}  // namespace

struct HttpJsonClient::State {
  explicit State(HttpJsonClientOptions o) : options(std::move(o)) {}
  const HttpJsonClientOptions options;
  std::mutex mutex;
  std::condition_variable ready;     // a request was queued, or the client stops
  std::condition_variable finished;  // the worker is done
  std::deque<Request> queue;
  HttpJsonCallback inFlight;  // the callback of the request being sent (taken by whoever answers it)
  bool busy = false;          // a request is being sent
  bool stopping = false;
  bool done = false;
  httplib::Client* client = nullptr;  // the worker's, while it runs
};

HttpJsonClient::HttpJsonClient(HttpJsonClientOptions options) : state_(std::make_shared<State>(std::move(options))) {
  worker_ = std::thread(run, state_);
}

HttpJsonClient::~HttpJsonClient() {
  State& s = *state_;
  std::deque<Request> left;
  HttpJsonCallback abandoned;
  {
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    left.swap(s.queue);
    abandoned = std::move(s.inFlight);
    s.inFlight = nullptr;
    s.ready.notify_all();
    // Shut the connection under the request in flight until the worker notices; stop() is
    // the one call httplib allows from another thread, and it is repeated because a request
    // that was just starting has no socket yet to shut.
    auto deadline = std::chrono::steady_clock::now() + toMicros(s.options.stopGraceSeconds);
    while (!s.done) {
      if (s.client) s.client->stop();
      if (s.finished.wait_until(lock,
                                std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                                [&] { return s.done; }))
        break;
      if (std::chrono::steady_clock::now() >= deadline) break;
    }
  }
  if (worker_.joinable()) {
    bool finished;
    {
      std::lock_guard lock(s.mutex);
      finished = s.done;
    }
    if (finished)
      worker_.join();
    else
      worker_.detach();  // it holds its own share of the state and calls nothing of ours
  }
  HttpJsonResponse stopped;
  stopped.error = "client stopped";
  if (abandoned) abandoned(stopped);
  for (auto& request : left)
    if (request.done) request.done(stopped);
}

size_t HttpJsonClient::pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size() + (state_->busy ? 1 : 0);
}

void HttpJsonClient::enqueue(Request request) {
  bool stopping;
  {
    std::lock_guard lock(state_->mutex);
    stopping = state_->stopping;
    if (!stopping && state_->queue.size() < state_->options.maxQueued) {
      state_->queue.push_back(std::move(request));
      state_->ready.notify_one();
      return;
    }
  }
  HttpJsonResponse refused;
  refused.error = stopping ? "client stopped" : "queue full";
  if (request.done) request.done(std::move(refused));
}

void HttpJsonClient::run(std::shared_ptr<State> state) {
  State& s = *state;
  const HttpJsonClientOptions& options = s.options;
  {
    // One client keeps its connection alive across requests.
    httplib::Client client(options.baseUrl);
    client.set_tcp_nodelay(true);
    client.set_keep_alive(true);
    client.set_connection_timeout(toMicros(options.connectTimeoutSeconds));
    client.set_read_timeout(toMicros(options.readTimeoutSeconds));
    client.set_write_timeout(toMicros(options.readTimeoutSeconds));
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (!options.caCertPath.empty()) client.set_ca_cert_path(options.caCertPath.c_str());
    client.enable_server_certificate_verification(true);
#endif
    {
      std::lock_guard lock(s.mutex);
      s.client = &client;
    }
    for (;;) {
      Request request;
      {
        std::unique_lock lock(s.mutex);
        s.ready.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
        if (s.stopping) break;
        request = std::move(s.queue.front());
        s.queue.pop_front();
        s.inFlight = std::move(request.done);
        s.busy = true;
      }
      httplib::Headers headers(request.headers.begin(), request.headers.end());
      HttpJsonResponse response;
      if (!client.is_valid()) {
        response.error = "invalid base URL: " + options.baseUrl;
      } else if (request.method == "GET") {
        response = toResponse(client.Get(request.path, headers));
      } else {
        response = toResponse(client.Post(request.path, headers, request.body, "application/json"));
      }
      HttpJsonCallback done;
      {
        // Counted as done before its callback runs, so a callback sees its own request finished.
        std::lock_guard lock(s.mutex);
        s.busy = false;
        done = std::move(s.inFlight);  // empty when the destructor answered it already
        s.inFlight = nullptr;
      }
      if (done) done(std::move(response));
    }
    std::lock_guard lock(s.mutex);
    s.client = nullptr;
  }
  std::lock_guard lock(s.mutex);
  s.done = true;
  s.finished.notify_all();
}

}  // namespace pc::http
