// libFuzzer target: any text as a config file and as command-line flags, against a catalog
// with a declaration of every kind. Problems are reported per line, never a crash; what was
// loaded prints as a config text that loads again without a problem and prints the same
// (secrets print as "<set>" on purpose, so the catalog has none).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"

namespace {

pc::SettingCatalog& catalog() {
  static pc::SettingCatalog c;
  return c;
}
const pc::Setting<bool> flagBool{catalog(), "fullscreen", false, "a bool", {.flag = "--fullscreen"}};
const pc::Setting<int> port{
    catalog(), "port", 47800, "an int with a range", {.flag = "--port", .arg = "N", .min = 1, .max = 65535}};
const pc::Setting<long long> big{catalog(), "big", 0, "a long long", {.min = -1e15, .max = 1e15}};
const pc::Setting<double> rate{catalog(), "rate", 1.0, "a real in 0..1", {.flag = "--rate", .min = 0, .max = 1}};
const pc::Setting<std::string> host{catalog(), "host", "", "any text", {.flag = "--host", .alias = "-H"}};
const pc::Setting<std::string> level{catalog(), "level", "info", "one of three", {.choices = {"debug", "info", "off"}}};
const pc::Setting<std::vector<std::string>> boards{catalog(), "board", {}, "a list", {.flag = "--board"}};
const pc::Setting<int> scene{
    catalog(), "scene", 0, "a flag only", {.flag = "--scene", .min = 0, .max = 1, .config = false}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  pc::SettingValues values(catalog());
  values.loadConfig(text);
  std::string printed = values.configText();
  pc::SettingValues again(catalog());
  std::vector<pc::Error> problems = again.loadConfig(printed);
  if (!problems.empty() || again.configText() != printed) __builtin_trap();

  // The same bytes as argv: one argument per line.
  std::vector<std::string> args{"prog"};
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      args.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  pc::SettingValues flags(catalog());
  (void)flags.parseFlags(int(argv.size()), argv.data());
  (void)flags.get(port);
  (void)flags.get(boards);
  return 0;
}
