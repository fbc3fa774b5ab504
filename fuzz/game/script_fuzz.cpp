// libFuzzer target: any text as a headless-run script. The parser answers with actions and
// "line N: ..." errors, never a crash, and every action and error names a line of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/automation/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  game::ParsedScript parsed = game::parseScript(text);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const game::ScriptAction& a : parsed.actions)
    if (a.line < 1 || a.line > lines || !(a.seconds >= 0)) __builtin_trap();
  for (const std::string& e : parsed.errors)
    if (e.rfind("line ", 0) != 0) __builtin_trap();
  return 0;
}
