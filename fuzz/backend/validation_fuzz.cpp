// libFuzzer target: any bytes as a backend request body, through the checks every request
// passes (server/backend/validation.h). Nothing crashes, and what a check accepts keeps the
// promise it makes: names within their size and clean, values within their range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/validation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);

  // Bare text as a number and as a name.
  if (auto v = backend::parseInteger(body, -1000, 1000); v && (*v < -1000 || *v > 1000)) __builtin_trap();
  if (backend::isCleanUtf8(body))
    for (unsigned char c : body)
      if (c < 0x20 || c == 0x7f) __builtin_trap();

  nlohmann::json json;
  if (backend::parseObject(body, json)) return 0;
  if (!json.is_object()) __builtin_trap();
  std::string name;
  for (const char* field : {"displayName", "userName", "deviceId", "eventKey"}) {
    if (!backend::readName(json, field, 64, name) && (name.empty() || name.size() > 64 || !backend::isCleanUtf8(name)))
      __builtin_trap();
  }
  std::string secret;
  if (!backend::readSecret(json, "password", 8, 256, secret) && (secret.size() < 8 || secret.size() > 256))
    __builtin_trap();
  auto attributes = json.find("attributes");
  if (attributes != json.end() && attributes->is_object())
    for (auto& [key, value] : attributes->items())
      if (auto v = backend::readDecimal(value); v && (*v < -backend::kMaxScore || *v > backend::kMaxScore))
        __builtin_trap();
  return 0;
}
