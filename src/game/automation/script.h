#pragma once
// Test scripts: one action a line, `#` starts a comment.
//   wait SECONDS | press | press X Y | release | hold SECONDS | click NAME | type NAME TEXT
//   print NAME | value KEY | expect KEY = VALUE | expect label NAME = TEXT
//   until KEY = VALUE within SECONDS | until KEY != VALUE within SECONDS | share KEY
// In a `type` text and an expected value, {KEY} stands for KEY's value when the action runs.
#include <string>
#include <vector>

namespace game {

struct ScriptAction {
  enum class Kind { Wait, Press, Release, Hold, Click, Type, Print, Value, Expect, ExpectLabel, Until, Share };
  Kind kind;
  int line = 0;
  double seconds = 0;  // wait, hold, until (the time allowed)
  bool at = false;     // press X Y: a place given (screen pixels, x right, y up from the bottom-left)
  float x = 0, y = 0;
  std::string name;     // click, type, print, value and expect keys, label names
  std::string text;     // type text, expected value
  bool negate = false;  // until: wait for the value to differ
};

struct ParsedScript {
  std::vector<ScriptAction> actions;
  std::vector<std::string> errors;  // "line N: ..."
};

ParsedScript parseScript(const std::string& text);

}  // namespace game
