#include "net/http/http_json_client.h"

#include <httplib.h>

namespace pc::http {
namespace {

std::chrono::microseconds toMicros(double seconds) {
  return std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

HttpJsonResponse toResponse(const httplib::Result& result) {
  HttpJsonResponse out;
  if (!result) {
    out.error = "request failed: " + httplib::to_string(result.error());
    return out;
  }
  out.status = result->status;
  if (!result->body.empty()) {
    out.body = nlohmann::json::parse(result->body, nullptr, /*allow_exceptions=*/false);
    if (out.body.is_discarded()) {
      out.body = nullptr;
      out.error = "the answer (HTTP " + std::to_string(out.status) + ") is not JSON";
    }
  }
  return out;
}

} // namespace

HttpJsonClient::HttpJsonClient(HttpJsonClientOptions options) : options_(std::move(options)) {
  worker_ = std::thread([this] { run(); });
}

HttpJsonClient::~HttpJsonClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  worker_.join();
}

void HttpJsonClient::get(const std::string& path, HttpJsonCallback done, std::map<std::string, std::string> headers) {
  enqueue({"GET", path, "", std::move(headers), std::move(done)});
}

void HttpJsonClient::post(const std::string& path, const nlohmann::json& body, HttpJsonCallback done,
                          std::map<std::string, std::string> headers) {
  enqueue({"POST", path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(headers),
           std::move(done)});
}

size_t HttpJsonClient::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + inFlight_;
}

void HttpJsonClient::enqueue(Request request) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && queue_.size() < options_.maxQueued) {
      queue_.push_back(std::move(request));
      ready_.notify_one();
      return;
    }
  }
  HttpJsonResponse refused;
  refused.error = stopping_ ? "client stopped" : "queue full";
  if (request.done) request.done(std::move(refused));
}

void HttpJsonClient::run() {
  // One client keeps its connection alive across requests.
  httplib::Client client(options_.baseUrl);
  client.set_tcp_nodelay(true);
  client.set_keep_alive(true);
  client.set_connection_timeout(toMicros(options_.connectTimeoutSeconds));
  client.set_read_timeout(toMicros(options_.readTimeoutSeconds));
  client.set_write_timeout(toMicros(options_.readTimeoutSeconds));
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  if (!options_.caCertPath.empty()) client.set_ca_cert_path(options_.caCertPath.c_str());
  client.enable_server_certificate_verification(true);
#endif
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      request = std::move(queue_.front());
      queue_.pop_front();
      ++inFlight_;
    }
    httplib::Headers headers(request.headers.begin(), request.headers.end());
    HttpJsonResponse response;
    if (!client.is_valid()) {
      response.error = "invalid base URL: " + options_.baseUrl;
    } else if (request.method == "GET") {
      response = toResponse(client.Get(request.path, headers));
    } else {
      response = toResponse(client.Post(request.path, headers, request.body, "application/json"));
    }
    {
      // Counted as done before its callback runs, so a callback sees its own request finished.
      std::lock_guard lock(mutex_);
      --inFlight_;
    }
    if (request.done) request.done(std::move(response));
  }
  std::deque<Request> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(queue_);
  }
  for (auto& request : left) {
    HttpJsonResponse stopped;
    stopped.error = "client stopped";
    if (request.done) request.done(std::move(stopped));
  }
}

} // namespace pc::http
