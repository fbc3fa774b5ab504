#pragma once
// Test scripts: one action a line, `#` starts a comment.
//   wait SECONDS | press | release | hold SECONDS | click NAME | type NAME TEXT
//   print NAME | value KEY | expect KEY = VALUE | expect label NAME = TEXT
#include <string>
#include <vector>

namespace game {

struct ScriptAction {
  enum class Kind { Wait, Press, Release, Hold, Click, Type, Print, Value, Expect, ExpectLabel };
  Kind kind;
  int line = 0;
  double seconds = 0;   // wait, hold
  std::string name;     // click, type, print, value and expect keys, label names
  std::string text;     // type text, expected value
};

struct ParsedScript {
  std::vector<ScriptAction> actions;
  std::vector<std::string> errors;  // "line N: ..."
};

ParsedScript parseScript(const std::string& text);

}  // namespace game
