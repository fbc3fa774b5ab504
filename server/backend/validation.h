#pragma once
// Checks on outside input: request bodies, names and attribute values.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// What was wrong with a request, answered as {"error": {"code", "message", "field"}}.
struct InputError {
  std::string code;
  std::string message;
  std::string field;
};

// Values outside this range are refused: far beyond any score, and safe to negate.
constexpr std::int64_t kMaxScore = 1'000'000'000'000'000;

// Parses a request body that must be one JSON object.
std::optional<InputError> parseObject(const std::string& body, nlohmann::json& out);
// Reads a required string field of 1..maxBytes bytes of valid UTF-8 without control characters.
std::optional<InputError> readName(const nlohmann::json& body, const char* field, size_t maxBytes, std::string& out);
// Reads a required string field whose length lies in [minBytes, maxBytes]; any bytes allowed.
std::optional<InputError> readSecret(const nlohmann::json& body, const char* field, size_t minBytes, size_t maxBytes,
                                     std::string& out);
// Reads an attribute value: decimal text ("123", "-4") or a JSON integer, within ±kMaxScore.
std::optional<std::int64_t> readDecimal(const nlohmann::json& value);
// Parses a whole decimal integer in [lo, hi].
std::optional<std::int64_t> parseInteger(const std::string& text, std::int64_t lo, std::int64_t hi);
// True for valid UTF-8 with no control characters.
bool isCleanUtf8(const std::string& text);

// The body of an event post: {"eventKey": NAME, "attributes": {KEY: VALUE, ...}}.
struct EventBody {
  std::string eventKey;
  struct Attribute {
    std::string key;
    std::optional<std::int64_t> value;  // empty: not a decimal within ±kMaxScore (readDecimal)
  };
  std::vector<Attribute> attributes;  // by key, as a JSON object's keys are ordered
  // The attribute named `key`, or null.
  const Attribute* find(std::string_view key) const;
};
// Reads an event body: the JSON errors and the eventKey and attributes checks as parseObject,
// readName (64 bytes) and at most `maxAttributes` values. Plain bodies (ASCII strings without
// escapes, integers, the two fields once each) are read directly, the rest by the JSON parser,
// with the same result.
std::optional<InputError> readEventBody(const std::string& body, size_t maxAttributes, EventBody& out);

}  // namespace backend
