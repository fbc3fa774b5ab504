#include "backend/validation.h"

#include <charconv>

namespace backend {

std::optional<InputError> parseObject(const std::string& body, nlohmann::json& out) {
  out = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) return InputError{"MALFORMED_JSON", "the request body is not valid JSON", ""};
  if (!out.is_object()) return InputError{"MALFORMED_JSON", "the request body must be a JSON object", ""};
  return std::nullopt;
}

bool isCleanUtf8(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    std::uint32_t cp;
    if ((c & 0xe0) == 0xc0)
      extra = 1, cp = c & 0x1f;
    else if ((c & 0xf0) == 0xe0)
      extra = 2, cp = c & 0x0f;
    else if ((c & 0xf8) == 0xf0)
      extra = 3, cp = c & 0x07;
    else
      return false;
    if (i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates, C1 controls and values past U+10FFFF are refused.
    static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp < 0xa0))
      return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::optional<InputError> readName(const nlohmann::json& body, const char* field, size_t maxBytes, std::string& out) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_string())
    return InputError{"INVALID_FIELD", std::string(field) + " must be a string", field};
  out = it->get<std::string>();
  if (out.empty() || out.size() > maxBytes)
    return InputError{"INVALID_FIELD", std::string(field) + " must be 1 to " + std::to_string(maxBytes) + " bytes",
                      field};
  if (!isCleanUtf8(out))
    return InputError{"INVALID_FIELD", std::string(field) + " must be UTF-8 text without control characters", field};
  return std::nullopt;
}

std::optional<InputError> readSecret(const nlohmann::json& body, const char* field, size_t minBytes, size_t maxBytes,
                                     std::string& out) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_string())
    return InputError{"INVALID_FIELD", std::string(field) + " must be a string", field};
  out = it->get<std::string>();
  if (out.size() < minBytes || out.size() > maxBytes)
    return InputError{
        "INVALID_FIELD",
        std::string(field) + " must be " + std::to_string(minBytes) + " to " + std::to_string(maxBytes) + " bytes",
        field};
  return std::nullopt;
}

std::optional<std::int64_t> parseInteger(const std::string& text, std::int64_t lo, std::int64_t hi) {
  std::int64_t value = 0;
  if (text.empty() || text.size() > 20 || text[0] == '+') return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
  return value;
}

std::optional<std::int64_t> readDecimal(const nlohmann::json& value) {
  if (value.is_string()) return parseInteger(value.get<std::string>(), -kMaxScore, kMaxScore);
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(kMaxScore)) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    auto n = value.get<std::int64_t>();
    if (n < -kMaxScore || n > kMaxScore) return std::nullopt;
    return n;
  }
  return std::nullopt;
}

}  // namespace backend
