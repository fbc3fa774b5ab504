#pragma once
// Small text helpers, each written once for the whole code base: trimming for the parsers of
// config files and scripts, hex for secrets and URLs, JSON string escaping.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// `s` without leading and trailing spaces, tabs and carriage returns.
std::string trim(std::string_view s);

// Lower-case hex of the bytes, two digits each.
std::string toHex(const void* data, size_t size);
inline std::string toHex(std::string_view bytes) { return toHex(bytes.data(), bytes.size()); }
// The bytes of an even-length hex text (either case); nullopt for anything else.
std::optional<std::string> fromHex(std::string_view hex);

// `s` escaped for the inside of a JSON string: quote, backslash and control characters
// (\n \r \t as such, the rest as \u00XX). Bytes from 0x80 pass through unchanged (UTF-8).
std::string jsonEscape(std::string_view s);
// `s` as a JSON string, quotes included.
inline std::string jsonQuote(std::string_view s) { return "\"" + jsonEscape(s) + "\""; }

// `s` for a URL component: unreserved characters stay, every other byte becomes %XX.
std::string urlEncode(std::string_view s);

}  // namespace pc
