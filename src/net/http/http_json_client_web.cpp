// The browser's HttpJsonClient: requests go out through the page's fetch (emscripten's fetch
// API), one at a time in queue order like the desktop's worker, and callbacks run on the main
// thread between frames. The base URL is normally the page's own origin.
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "net/http/http_json_client.h"

namespace pc::http {

namespace {

HttpJsonResponse toResponse(emscripten_fetch_t* f) {
  if (f->status == 0) {
    HttpJsonResponse out;
    out.error = "request failed: no answer from " + std::string(f->url ? f->url : "the backend");
    return out;
  }
  std::string_view text;
  if (f->numBytes > 0 && f->data) text = std::string_view(f->data, static_cast<size_t>(f->numBytes));
  return toJsonResponse(f->status, text);
}

}  // namespace

// Everything runs on the page's main thread: the queue, the one request in flight, and its
// completion, which outlives a stopped client (its fetch still finishes, and is then ignored).
struct HttpJsonClient::State {
  explicit State(HttpJsonClientOptions o) : options(std::move(o)) {}
  HttpJsonClientOptions options;
  std::deque<Request> queue;
  bool inFlight = false;
  bool stopped = false;
  HttpJsonCallback current;  // the answer owed for the request in flight
  // What the fetch in flight reads while it runs.
  std::string url, body;
  std::vector<std::string> headerStrings;
  std::vector<const char*> headers;
};

HttpJsonClient::HttpJsonClient(HttpJsonClientOptions options) : state_(std::make_shared<State>(std::move(options))) {}

HttpJsonClient::~HttpJsonClient() {
  State& s = *state_;
  s.stopped = true;
  std::vector<HttpJsonCallback> owed;
  if (s.current) owed.push_back(std::move(s.current));
  for (auto& r : s.queue)
    if (r.done) owed.push_back(std::move(r.done));
  s.queue.clear();
  for (auto& done : owed) {
    HttpJsonResponse stopped;
    stopped.error = "client stopped";
    done(std::move(stopped));
  }
}

size_t HttpJsonClient::pending() const { return state_->queue.size() + (state_->inFlight ? 1 : 0); }

void HttpJsonClient::enqueue(Request request) {
  State& s = *state_;
  if (s.stopped || s.queue.size() >= s.options.maxQueued) {
    HttpJsonResponse refused;
    refused.error = s.stopped ? "client stopped" : "queue full";
    if (request.done) request.done(std::move(refused));
    return;
  }
  s.queue.push_back(std::move(request));
  if (!s.inFlight) run(state_);
}

// Starts the next queued request; its completion starts the one after.
void HttpJsonClient::run(std::shared_ptr<State> state) {
  State& s = *state;
  if (s.stopped || s.queue.empty() || s.inFlight) return;
  Request request = std::move(s.queue.front());
  s.queue.pop_front();
  State* f = &s;
  f->url = s.options.baseUrl + request.path;
  f->body = std::move(request.body);
  f->headerStrings.clear();
  f->headers.clear();
  s.current = std::move(request.done);
  s.inFlight = true;
  if (request.method == "POST") request.headers.emplace("Content-Type", "application/json");
  request.headers.emplace("Accept", "application/json");
  for (auto& [k, v] : request.headers) {
    f->headerStrings.push_back(k);
    f->headerStrings.push_back(v);
  }
  for (auto& h : f->headerStrings) f->headers.push_back(h.c_str());
  f->headers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs =
      static_cast<unsigned long>((s.options.connectTimeoutSeconds + s.options.readTimeoutSeconds) * 1000);
  attr.requestHeaders = f->headers.data();
  if (request.method == "POST") {
    attr.requestData = f->body.data();
    attr.requestDataSize = f->body.size();
  }
  attr.userData = new std::shared_ptr<State>(state);  // kept alive until the fetch ends
  auto finished = [](emscripten_fetch_t* fetch) {
    std::unique_ptr<std::shared_ptr<State>> holder(static_cast<std::shared_ptr<State>*>(fetch->userData));
    HttpJsonResponse response = toResponse(fetch);
    emscripten_fetch_close(fetch);
    std::shared_ptr<State> st = *holder;
    if (st->stopped) return;  // the destructor has answered it already
    st->inFlight = false;
    HttpJsonCallback done = std::move(st->current);
    // Counted as done before its callback runs, like the desktop client.
    if (done) done(std::move(response));
    run(st);
  };
  attr.onsuccess = finished;
  attr.onerror = finished;
  emscripten_fetch(&attr, f->url.c_str());
}

}  // namespace pc::http
