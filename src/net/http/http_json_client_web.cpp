// The browser's HttpJsonClient: requests go out through the page's fetch (emscripten's fetch
// API), one at a time in queue order like the desktop's worker, and callbacks run on the main
// thread between frames. The base URL is normally the page's own origin.
#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "net/http/http_json_client.h"

namespace pc::http {

namespace {

// One request on its way; outlives its client when the client goes first.
struct Flight {
  HttpJsonClient* owner = nullptr;
  HttpJsonCallback done;
  std::string url, body;
  std::vector<std::string> headerStrings;
  std::vector<const char*> headers;
};

HttpJsonResponse toResponse(emscripten_fetch_t* f) {
  HttpJsonResponse out;
  out.status = f->status;
  if (f->status == 0) {
    out.error = "request failed: no answer from " + std::string(f->url ? f->url : "the backend");
    return out;
  }
  if (f->numBytes > 0 && f->data) {
    std::string text(f->data, static_cast<size_t>(f->numBytes));
    out.body = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (out.body.is_discarded()) {
      out.body = nullptr;
      out.error = "the answer (HTTP " + std::to_string(out.status) + ") is not JSON";
    }
  }
  return out;
}

}  // namespace

namespace {
// The request in flight of each live client (the desktop's worker thread is not used here).
std::unordered_map<HttpJsonClient*, Flight*>& flights() {
  static std::unordered_map<HttpJsonClient*, Flight*> all;
  return all;
}
}  // namespace

HttpJsonClient::HttpJsonClient(HttpJsonClientOptions options) : options_(std::move(options)) {
  flights()[this] = nullptr;
}

HttpJsonClient::~HttpJsonClient() {
  stopping_ = true;
  Flight* f = flights()[this];
  flights().erase(this);
  if (f) {
    // Its fetch still finishes (and frees it); the caller hears now that the client stopped.
    f->owner = nullptr;
    HttpJsonResponse stopped;
    stopped.error = "client stopped";
    if (f->done) f->done(std::move(stopped));
    f->done = nullptr;
  }
  std::deque<Request> left;
  left.swap(queue_);
  for (auto& request : left) {
    HttpJsonResponse stopped;
    stopped.error = "client stopped";
    if (request.done) request.done(std::move(stopped));
  }
}

void HttpJsonClient::get(const std::string& path, HttpJsonCallback done, std::map<std::string, std::string> headers) {
  enqueue({"GET", path, "", std::move(headers), std::move(done)});
}

void HttpJsonClient::post(const std::string& path, const nlohmann::json& body, HttpJsonCallback done,
                          std::map<std::string, std::string> headers) {
  enqueue({"POST", path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(headers),
           std::move(done)});
}

size_t HttpJsonClient::pending() const { return queue_.size() + inFlight_; }

void HttpJsonClient::enqueue(Request request) {
  if (stopping_ || queue_.size() >= options_.maxQueued) {
    HttpJsonResponse refused;
    refused.error = stopping_ ? "client stopped" : "queue full";
    if (request.done) request.done(std::move(refused));
    return;
  }
  queue_.push_back(std::move(request));
  if (inFlight_ == 0) run();
}

// Starts the next queued request; its completion starts the one after.
void HttpJsonClient::run() {
  if (stopping_ || queue_.empty() || inFlight_ != 0) return;
  Request request = std::move(queue_.front());
  queue_.pop_front();
  auto* f = new Flight();
  f->owner = this;
  f->done = std::move(request.done);
  f->url = options_.baseUrl + request.path;
  f->body = std::move(request.body);
  if (request.method == "POST") request.headers.emplace("Content-Type", "application/json");
  request.headers.emplace("Accept", "application/json");
  for (auto& [k, v] : request.headers) {
    f->headerStrings.push_back(k);
    f->headerStrings.push_back(v);
  }
  for (auto& s : f->headerStrings) f->headers.push_back(s.c_str());
  f->headers.push_back(nullptr);
  flights()[this] = f;
  ++inFlight_;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>((options_.connectTimeoutSeconds + options_.readTimeoutSeconds) * 1000);
  attr.requestHeaders = f->headers.data();
  if (request.method == "POST") {
    attr.requestData = f->body.data();
    attr.requestDataSize = f->body.size();
  }
  attr.userData = f;
  auto finished = [](emscripten_fetch_t* fetch) {
    auto* flight = static_cast<Flight*>(fetch->userData);
    HttpJsonResponse response = toResponse(fetch);
    emscripten_fetch_close(fetch);
    HttpJsonClient* owner = flight->owner;
    HttpJsonCallback done = std::move(flight->done);
    delete flight;
    if (!owner) return;
    flights()[owner] = nullptr;
    --owner->inFlight_;
    // Counted as done before its callback runs, like the desktop client.
    if (done) done(std::move(response));
    if (flights().count(owner)) owner->run();  // unless the callback ended the client
  };
  attr.onsuccess = finished;
  attr.onerror = finished;
  emscripten_fetch(&attr, f->url.c_str());
}

std::string urlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace pc::http
