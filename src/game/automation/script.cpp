/*
 * Parses the text of a script into a list of actions and a list of errors, without running
 * anything. parseScript() takes one line at a time, strips comments, splits off the first word as
 * the verb and lets that verb's branch check the rest. Numbers go through parseNonNegative() and
 * conditions through splitExpect(), so the same limits hold for all verbs that use them. A line
 * ends up as either one action or one error, and a bad line does not stop the lines after it from
 * being checked.
 */
#include "game/automation/script.h"

#include "base/strings.h"

#include <cstdlib>
#include <sstream>

namespace game {

using pc::trim;

namespace {

// The whole string must be a number from 0 up to, but not including, 1e7, so "5s" fails at the
// "s". `out` may be overwritten even when the result is false.
bool parseNonNegative(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && out >= 0 && out < 1e7;
}

// Splits "KEY = VALUE" at the first " = " (or "=").
bool splitExpect(const std::string& rest, std::string& key, std::string& value) {
  // Later equals signs stay in the value: "a = b = c" gives key "a" and value "b = c". The value
  // may be empty, the key may not.
  auto eq = rest.find('=');
  if (eq == std::string::npos) return false;
  key = trim(rest.substr(0, eq));
  value = trim(rest.substr(eq + 1));
  return !key.empty();
}
}  // namespace

ParsedScript parseScript(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    std::string line = raw;
    // A '#' starts a comment, except inside the text of `type`, `expect` and `until` values.
    auto hash = line.find('#');
    std::string head = trim(line.substr(0, line.find_first_of(" \t")));
    if (hash != std::string::npos && head != "type" && head != "expect" && head != "until") line = line.substr(0, hash);
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    auto sp = line.find_first_of(" \t");
    std::string verb = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    // The action takes the one-based number of its line along; the branches below fill in what
    // their verb needs.
    ScriptAction a{ScriptAction::Kind::Wait, n, 0, false, 0, 0, "", ""};
    auto fail = [&](const std::string& why) { out.errors.push_back("line " + std::to_string(n) + ": " + why); };
    if (verb == "wait" || verb == "hold") {
      a.kind = verb == "wait" ? ScriptAction::Kind::Wait : ScriptAction::Kind::Hold;
      if (!parseNonNegative(rest, a.seconds)) {
        fail(verb + " needs a number of seconds");
        continue;
      }
    } else if (verb == "press" && !rest.empty()) {
      a.kind = ScriptAction::Kind::Press;
      std::istringstream xy(rest);
      std::string xs, ys, extra;
      double x = 0, y = 0;
      xy >> xs >> ys >> extra;
      // With "press 10" the second word stays empty, which parseNonNegative() refuses; a third
      // word lands in `extra` and is refused too.
      if (!parseNonNegative(xs, x) || !parseNonNegative(ys, y) || !extra.empty()) {
        fail("press takes no argument, or X Y in pixels");
        continue;
      }
      a.at = true;
      a.x = static_cast<float>(x);
      a.y = static_cast<float>(y);
    } else if (verb == "press" || verb == "release") {
      a.kind = verb == "press" ? ScriptAction::Kind::Press : ScriptAction::Kind::Release;
      // Only release can fail here, since a press with an argument was taken by the branch above.
      if (!rest.empty()) {
        fail(verb + " takes no argument");
        continue;
      }
    } else if (verb == "until") {
      a.kind = ScriptAction::Kind::Until;
      // The last " within " counts, so a value may contain the word itself: "k = back within reach
      // within 5" waits for "back within reach" with 5 seconds. The 8 below is the length of "
      // within ".
      auto w = rest.rfind(" within ");
      std::string cond = w == std::string::npos ? "" : trim(rest.substr(0, w));
      if (w == std::string::npos || !parseNonNegative(trim(rest.substr(w + 8)), a.seconds)) {
        fail("until needs KEY = VALUE within SECONDS");
        continue;
      }
      auto ne = cond.find("!=");
      // A "!=" negates only when it holds the first equals sign; in "a = b != c" it belongs to the
      // value. Erasing the "!" turns "a != b" into "a = b", which splitExpect() can read.
      if (ne != std::string::npos && ne < cond.find('=')) {
        a.negate = true;
        cond.erase(ne, 1);
      }
      if (!splitExpect(cond, a.name, a.text)) {
        fail("until needs KEY = VALUE within SECONDS");
        continue;
      }
    } else if (verb == "click" || verb == "print" || verb == "value" || verb == "share") {
      a.kind = verb == "click"   ? ScriptAction::Kind::Click
               : verb == "print" ? ScriptAction::Kind::Print
               : verb == "share" ? ScriptAction::Kind::Share
                                 : ScriptAction::Kind::Value;
      if (rest.empty() || rest.find_first_of(" \t") != std::string::npos) {
        fail(verb + " needs one name");
        continue;
      }
      a.name = rest;
    } else if (verb == "type") {
      a.kind = ScriptAction::Kind::Type;
      // The name ends at the first blank and the remainder is the text, inner blanks included.
      // With a name alone, the text is empty.
      auto s2 = rest.find_first_of(" \t");
      if (rest.empty()) {
        fail("type needs a name and a text");
        continue;
      }
      a.name = rest.substr(0, s2);
      a.text = s2 == std::string::npos ? "" : trim(rest.substr(s2));
    } else if (verb == "expect") {
      std::string key, value;
      // rfind from position 0 tests for a prefix, and 6 is the length of "label ".
      if (rest.rfind("label ", 0) == 0) {
        a.kind = ScriptAction::Kind::ExpectLabel;
        if (!splitExpect(trim(rest.substr(6)), key, value)) {
          fail("expect label needs NAME = TEXT");
          continue;
        }
      } else {
        a.kind = ScriptAction::Kind::Expect;
        if (!splitExpect(rest, key, value)) {
          fail("expect needs KEY = VALUE");
          continue;
        }
      }
      a.name = key;
      a.text = value;
    } else {
      fail("unknown action '" + verb + "'");
      continue;
    }
    // Reached only by lines that passed their checks, because each failure continues with the next
    // line.
    out.actions.push_back(a);
  }
  return out;
}

}  // namespace game
