#pragma once
// An HTTP+JSON client that sends queued requests from its own worker thread and reports each
// answer through a callback. Callbacks run on the worker thread: the game forwards them to its
// main thread (pc::Engine::post) before touching game state.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pc::http {

// One answer: the HTTP status and parsed JSON body, or a transport/parse error.
struct HttpJsonResponse {
  int status = 0;       // 0 when no HTTP answer arrived
  nlohmann::json body;  // the parsed body (null when empty)
  std::string error;    // empty unless the request failed before a JSON answer was read
  // True for a 2xx answer with a JSON (or empty) body.
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

using HttpJsonCallback = std::function<void(HttpJsonResponse)>;

// The answer an HTTP `status` and its body `text` make: the text parsed as JSON (null when
// empty), or the error that it is not JSON. Both clients read every answer through it.
HttpJsonResponse toJsonResponse(int status, std::string_view text);

struct HttpJsonClientOptions {
  std::string baseUrl;  // "http://127.0.0.1:8090" or "https://backend.example"
  double connectTimeoutSeconds = 5;
  double readTimeoutSeconds = 10;
  size_t maxQueued = 256;         // requests beyond this fail at once with "queue full"
  std::string caCertPath;         // extra CA bundle for https; empty: the system's
  double stopGraceSeconds = 0.5;  // how long the destructor waits for an interrupted request
};

class HttpJsonClient {
 public:
  explicit HttpJsonClient(HttpJsonClientOptions options);
  // Stops the worker at once: the request in flight is interrupted (its connection shut) and
  // every request not answered yet, queued or in flight, is answered here with the error
  // "client stopped". It never waits on a backend that does not answer; a worker still stuck
  // after stopGraceSeconds (a connect that cannot be interrupted) is left to end by itself,
  // and no callback of this client runs after the destructor returns.
  ~HttpJsonClient();
  HttpJsonClient(const HttpJsonClient&) = delete;
  HttpJsonClient& operator=(const HttpJsonClient&) = delete;

  // Queues a GET of `path` (with its query string).
  void get(const std::string& path, HttpJsonCallback done, std::map<std::string, std::string> headers = {});
  // Queues a POST of `body` as application/json.
  void post(const std::string& path, const nlohmann::json& body, HttpJsonCallback done,
            std::map<std::string, std::string> headers = {});
  // Requests queued or in flight (a request whose callback has started no longer counts).
  size_t pending() const;

 private:
  struct Request {
    std::string method, path, body;
    std::map<std::string, std::string> headers;
    HttpJsonCallback done;
  };
  // Shared with the worker, which may outlive the client by a stuck connect.
  struct State;
  void enqueue(Request request);
  static void run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace pc::http
