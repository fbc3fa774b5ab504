// What the desktop's client (http_json_client.cpp) and the browser's (http_json_client_web.cpp)
// share: the requests they queue and how an answer's text becomes its JSON.
#include "net/http/http_json_client.h"

namespace pc::http {

void HttpJsonClient::get(const std::string& path, HttpJsonCallback done, std::map<std::string, std::string> headers) {
  enqueue({"GET", path, "", std::move(headers), std::move(done)});
}

void HttpJsonClient::post(const std::string& path, const nlohmann::json& body, HttpJsonCallback done,
                          std::map<std::string, std::string> headers) {
  enqueue({"POST", path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(headers),
           std::move(done)});
}

HttpJsonResponse toJsonResponse(int status, std::string_view text) {
  HttpJsonResponse out;
  out.status = status;
  if (text.empty()) return out;
  out.body = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (out.body.is_discarded()) {
    out.body = nullptr;
    out.error = "the answer (HTTP " + std::to_string(status) + ") is not JSON";
  }
  return out;
}

}  // namespace pc::http
