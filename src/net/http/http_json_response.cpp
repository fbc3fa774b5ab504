/*
 * Turns an HTTP status and body text into a JSON response without throwing; empty text gives
 * neither a parsed body nor an error.
 */
#include "net/http/http_json_client.h"

namespace pc::http {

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
