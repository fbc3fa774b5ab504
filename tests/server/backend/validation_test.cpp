// The event body reader against the JSON parser's reading of the same bytes: plain bodies
// (read directly) and every other form (escapes, repeats, floats, nesting, damage) agree.

#include "backend/validation.h"

#include <gtest/gtest.h>

#include <random>

namespace backend::test {
namespace {

// The reading the event route had before the direct reader: the JSON parser and the checks.
std::optional<InputError> viaJson(const std::string& text, size_t maxAttributes, EventBody& out) {
  // Starts from an empty result, so nothing from an earlier call can leak into the comparison.
  out = EventBody{};
  nlohmann::json json;
  // The order of the checks is part of the reference: a body with several problems reports the
  // first in the order syntax, event key, attributes, and the direct reader has to report the same
  // one.
  if (auto e = parseObject(text, json)) return e;
  if (auto e = readName(json, "eventKey", 64, out.eventKey)) return e;
  auto attrs = json.find("attributes");
  if (attrs == json.end() || !attrs->is_object() || attrs->size() > maxAttributes)
    return InputError{"INVALID_FIELD", "attributes must be an object of at most 16 values", "attributes"};
  // The parser's object keeps its keys sorted and holds a repeated name once. The direct reader
  // must therefore deliver {"B":5,"A":"-7"} as A, then B. A value that isn't an acceptable decimal
  // stays in the list without a number and does not fail the body.
  for (const auto& [key, value] : attrs->items()) out.attributes.push_back({key, readDecimal(value)});
  return std::nullopt;
}

// Flattens an outcome into one string, so a mismatch prints both readings in full. On an error
// only code, message and field count; whatever the reader had already filled in is ignored.
std::string describe(const std::optional<InputError>& e, const EventBody& b) {
  if (e) return "error " + e->code + " / " + e->message + " / " + e->field;
  std::string s = "event " + b.eventKey + ":";
  for (const auto& a : b.attributes) s += " " + a.key + "=" + (a.value ? std::to_string(*a.value) : "none");
  return s;
}

// States no expected result of its own, only that both readers agree, so a rule changed in one
// must be changed in the other.
void expectSame(const std::string& text) {
  EventBody direct, reference;
  auto e1 = readEventBody(text, 16, direct);
  auto e2 = viaJson(text, 16, reference);
  EXPECT_EQ(describe(e1, direct), describe(e2, reference)) << "body: " << text;
}

TEST(EventBodyTest, ReadsLikeTheJsonParser) {
  // Several bodies sit right at a limit: event keys of 64 and 65 characters, 16 and 17 attributes,
  // and numbers at and just beyond 1000000000000000. Others differ from the plain form in one way
  // each, such as an escape, a repeated name, a stray comma or broken UTF-8.
  const char* bodies[] = {
      R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":"1234"}})",
      R"( { "attributes" : { "B" : 5 , "A" : "-7" } , "eventKey" : "E" } )",
      "{\"eventKey\":\"E\",\n\t\"attributes\":{}}\r\n",
      R"({"eventKey":"E","attributes":{"P":"+5","Q":"05","R":"","S":" 5","T":"1e3"}})",
      R"({"eventKey":"E","attributes":{"P":1000000000000000,"Q":1000000000000001,"R":-1000000000000000}})",
      R"({"eventKey":"E","attributes":{"P":-0,"Q":0,"R":999999999999999999,"S":9999999999999999999}})",
      R"({"eventKey":"E","attributes":{"P":1.0,"Q":1e2,"R":true,"S":null,"T":[1],"U":{"a":1}}})",
      R"({"eventKey":"E","attributes":{"P":01}})",
      R"({"eventKey":"E","attributes":{"P":"1","P":"2"}})",
      R"({"eventKey":"E","eventKey":"F","attributes":{}})",
      R"({"eventKey":"E\u0041","attributes":{"P\n":"1"}})",
      R"({"eventKey":"caf\u00e9","attributes":{"P":"1"}})",
      "{\"eventKey\":\"caf\xc3\xa9\",\"attributes\":{\"P\":\"1\"}}",
      "{\"eventKey\":\"bad\xc3\",\"attributes\":{\"P\":\"1\"}}",
      "{\"eventKey\":\"del\x7f\",\"attributes\":{}}",
      R"({"eventKey":"","attributes":{}})",
      R"({"eventKey":"0123456789012345678901234567890123456789012345678901234567890123","attributes":{}})",
      R"({"eventKey":"01234567890123456789012345678901234567890123456789012345678901234","attributes":{}})",
      R"({"eventKey":5,"attributes":{}})",
      R"({"eventKey":"E"})",
      R"({"eventKey":"E","attributes":[]})",
      R"({"eventKey":"E","attributes":{"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1,"j":1,"k":1,"l":1,"m":1,"n":1,"o":1,"p":1}})",
      R"({"eventKey":"E","attributes":{"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1,"j":1,"k":1,"l":1,"m":1,"n":1,"o":1,"p":1,"q":1}})",
      R"({"eventKey":"E","attributes":{},"extra":1})",
      R"({"eventKey":"E","attributes":{}} trailing)",
      R"({"eventKey":"E","attributes":{},})",
      R"({"eventKey":"E","attributes":{"P":"1",}})",
      R"([1,2])",
      R"("text")",
      "",
      "\xef\xbb\xbf{\"eventKey\":\"E\",\"attributes\":{}}",
      R"({"eventKey":"E","attributes":{"P":-}})",
      R"({"eventKey":"E","attributes":{"P":"1"})",
  };
  for (const char* body : bodies) expectSame(body);
}

TEST(EventBodyTest, DamagedBodiesReadLikeTheJsonParser) {
  // A valid body with one quoted and one bare negative number, so edits can hit both ways of
  // writing a value.
  const std::string base = R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":"1234","X":-56}})";
  // Mostly characters with a meaning in JSON, so that edits often yield almost valid text. The
  // last three bytes are a control character and the two halves of a UTF-8 sequence, which are
  // picked singly and so mostly give invalid text.
  const std::string alphabet = "{}[]:,\"\\ -0123456789.eE+atrufnl\x7f\xc3\x80";
  // The fixed seed makes every run produce the same bodies, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; ++i) {
    std::string text = base;
    // One to three edits, each applied to the result of the one before.
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
      // The position may equal the length. That is valid for an insertion, which then appends,
      // while erasing and replacing skip it.
      size_t at = rng() % (text.size() + 1);
      char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    expectSame(text);
    // Stops at the first disagreement instead of printing thousands of similar ones.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace backend::test
