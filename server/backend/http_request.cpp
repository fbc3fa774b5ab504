/*
 * Finds request headers and decodes query parameters, with percentDecode run on parameter names
 * and values alike.
 */
#include "backend/http_server.h"

#include <strings.h>

namespace backend {

// Of duplicates the first wins; a missing header looks the same as an empty one.
std::string_view HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return {};
}

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Clears out first, so text must not view it; on failure out keeps what was decoded so far.
bool percentDecode(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%4" fails as 0 + 2 >= 2, while "%41" gives 4 * 16 + 1 = 65, 'A'.
    if (i + 2 >= text.size()) return false;
    int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    size_t eq = pair.find('=');
    std::string key;
    if (!percentDecode(pair.substr(0, eq), key) || key != name) continue;
    std::string raw(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    // Done before decoding, so an escaped plus survives: "a+b%2Bc" becomes "a b+c".
    for (char& c : raw)
      if (c == '+') c = ' ';
    std::string value;
    // A broken escape gives an empty value; nullopt is kept for a name not found.
    if (!percentDecode(raw, value)) return std::string();
    return value;
  }
  return std::nullopt;
}

}  // namespace backend
