/*
 * Turns request text into checked values, reporting a bad field as an InputError and a bad number
 * as an empty optional. An event body is first tried by a small in-place reader; whatever that
 * declines is parsed again from the start as JSON, and that second path produces the error
 * messages. Both paths share the same limits and leave the attributes sorted by key, which
 * EventBody::find depends on.
 */
#include "backend/validation.h"

#include <algorithm>
#include <charconv>

namespace backend {

std::optional<InputError> parseObject(const std::string& body, nlohmann::json& out) {
  // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
  // before the type.
  out = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) return InputError{"MALFORMED_JSON", "the request body is not valid JSON", ""};
  if (!out.is_object()) return InputError{"MALFORMED_JSON", "the request body must be a JSON object", ""};
  return std::nullopt;
}

// Decodes one code point per round: the lead byte gives the number of continuation bytes and the
// top bits, and each continuation byte adds six more. Empty text passes, so readName checks for
// that itself.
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
    // The last continuation byte sits at i + extra and must exist: a three-byte lead at index 4 of
    // a 6-byte text needs index 6, so it is refused before any read past the end.
    if (i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates, C1 controls and values past U+10FFFF are refused.
    static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 AF decodes to 0x2F, which is below minimum[1] = 0x80, so this two-byte
    // spelling of a slash is refused.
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
  // The length counts bytes, not characters: a name of 30 three-byte characters takes 90. `out` is
  // already overwritten when this fails, so callers must not use it after an error.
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
  // 20 characters hold the longest 64-bit value, the minimum with its sign.
  if (text.empty() || text.size() > 20 || text[0] == '+') return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12x", where from_chars succeeds after two digits.
  // Overflow is reported through ec.
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
  return value;
}

std::optional<std::int64_t> readDecimal(const nlohmann::json& value) {
  if (value.is_string()) return parseInteger(value.get<std::string>(), -kMaxScore, kMaxScore);
  if (value.is_number_integer()) {
    // Unsigned values are compared before the cast; one above the signed 64-bit maximum would
    // otherwise turn negative and could slip past the range check.
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(kMaxScore)) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    auto n = value.get<std::int64_t>();
    if (n < -kMaxScore || n > kMaxScore) return std::nullopt;
    return n;
  }
  // Fractions, booleans, null, arrays and objects end here; even 5.0 is refused, because the
  // parser stores it as a float.
  return std::nullopt;
}

// Binary search, so the attributes must be sorted by key. The pointer refers into the vector and
// is good only until the vector changes.
const EventBody::Attribute* EventBody::find(std::string_view key) const {
  auto it = std::lower_bound(attributes.begin(), attributes.end(), key,
                             [](const Attribute& a, std::string_view k) { return a.key < k; });
  return it != attributes.end() && it->key == key ? &*it : nullptr;
}

namespace {

constexpr size_t kMaxEventKeyBytes = 64;

// The direct reader of plain event bodies; false sends the body to the JSON parser, which
// then decides (and words any error).
class PlainEventReader {
 public:
  // Keeps pointers into the text without copying it, so the body must outlive the reader.
  explicit PlainEventReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool read(size_t maxAttributes, EventBody& out) {
    bool key = false, attributes = false;
    if (!take('{')) return false;
    for (;;) {
      std::string_view name;
      if (!string(name) || !take(':')) return false;
      // A second eventKey fails the flag test and falls through to the final else, which leaves
      // repeated fields to the JSON parser.
      if (name == "eventKey" && !key) {
        std::string_view value;
        if (!string(value) || value.empty() || value.size() > kMaxEventKeyBytes) return false;
        out.eventKey.assign(value);
        key = true;
      } else if (name == "attributes" && !attributes) {
        if (!readAttributes(maxAttributes, out)) return false;
        attributes = true;
      } else {
        return false;
      }
      if (take(',')) continue;
      if (!take('}')) return false;
      space();
      // Both fields must have been seen and only whitespace may follow the closing brace.
      return key && attributes && p_ == end_;
    }
  }

 private:
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool take(char c) {
    space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // Printable ASCII without escapes: the same text the JSON parser would give, and clean.
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"') {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x7f || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    // The view excludes the quotes and points into the body; callers copy what they keep.
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return true;
  }
  // An integer literal of at most 18 digits (exact in 64 bits), no fraction or exponent.
  bool integer(std::int64_t& out) {
    space();
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    size_t n = static_cast<size_t>(p_ - digits);
    // JSON forbids leading zeros, so "007" is declined while "0" passes. Eighteen nines still fit
    // in 64 bits, so the conversion below cannot overflow.
    if (n == 0 || n > 18 || (n > 1 && *digits == '0')) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    std::from_chars(start, p_, out);
    return true;
  }
  bool readAttributes(size_t maxAttributes, EventBody& out) {
    out.attributes.clear();
    if (!take('{')) return false;
    space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      std::string_view key;
      if (!string(key) || !take(':')) return false;
      EventBody::Attribute a{std::string(key), std::nullopt};
      space();
      if (p_ != end_ && *p_ == '"') {
        std::string_view text;
        if (!string(text)) return false;
        // Quoted text that is not a number in range, such as "abc", leaves the value empty but
        // keeps the attribute, as readDecimal does on the other path.
        a.value = parseInteger(std::string(text), -kMaxScore, kMaxScore);
      } else {
        std::int64_t n = 0;
        if (!integer(n)) return false;
        if (n >= -kMaxScore && n <= kMaxScore) a.value = n;
      }
      out.attributes.push_back(std::move(a));
      // This counts repeated keys too. With a limit of 2, {"a":1,"a":2,"b":3} is declined here,
      // yet the JSON path accepts it because it sees two keys.
      if (out.attributes.size() > maxAttributes) return false;
      if (take(',')) continue;
      if (!take('}')) return false;
      break;
    }
    // Sorting gives the key order of the JSON path, serves find, and brings equal keys side by
    // side for the check below.
    std::sort(out.attributes.begin(), out.attributes.end(),
              [](const EventBody::Attribute& a, const EventBody::Attribute& b) { return a.key < b.key; });
    // A repeated key: the JSON parser's rule (the last one holds) decides.
    for (size_t i = 1; i < out.attributes.size(); ++i)
      if (out.attributes[i - 1].key == out.attributes[i].key) return false;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::optional<InputError> readEventBody(const std::string& body, size_t maxAttributes, EventBody& out) {
  if (PlainEventReader(body).read(maxAttributes, out)) return std::nullopt;
  // The direct reader may have filled part of `out` before giving up; without the reset, its
  // attributes would stay in front of those appended below.
  out = EventBody{};
  nlohmann::json json;
  if (auto e = parseObject(body, json)) return e;
  if (auto e = readName(json, "eventKey", kMaxEventKeyBytes, out.eventKey)) return e;
  auto attrs = json.find("attributes");
  if (attrs == json.end() || !attrs->is_object() || attrs->size() > maxAttributes)
    return InputError{"INVALID_FIELD",
                      "attributes must be an object of at most " + std::to_string(maxAttributes) + " values",
                      "attributes"};
  // The object's keys come in order.
  for (const auto& [key, value] : attrs->items()) out.attributes.push_back({key, readDecimal(value)});
  return std::nullopt;
}

}  // namespace backend
