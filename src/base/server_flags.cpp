/*
 * Reads a server's command line in two passes, first the config file and then the flags, so that a
 * flag stored later replaces the file's value. An empty string means success throughout.
 */
#include "base/server_flags.h"

#include <fstream>
#include <sstream>

namespace pc {

ServerFlags::ServerFlags(SettingCatalog& catalog)
    : config_{catalog,
              "config",
              "",
              "reads settings from FILE first; flags override it",
              {.flag = "--config", .arg = "FILE", .config = false}},
      help_{catalog, "help", false, "prints the settings and exits", {.flag = "--help", .alias = "-h", .config = false}},
      printTable_{catalog,
                  "print-settings-table",
                  false,
                  "prints the settings as a Markdown table (the README's) and exits",
                  {.flag = "--print-settings-table", .config = false}} {}

std::string loadConfigFile(SettingValues& values, const std::string& path) {
  std::ifstream in(path);
  if (!in) return "cannot read config file " + path;
  std::ostringstream text;
  text << in.rdbuf();
  auto problems = values.loadConfig(text.str());
  // Just the first problem is reported, but the file's good lines are already stored by then.
  return problems.empty() ? std::string() : path + ": " + problems.front().message;
}

std::string ServerFlags::read(SettingValues& values, int argc, const char* const* argv) const {
  // The file first, wherever --config stands, so that every flag overrides it.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--config")
      if (std::string e = loadConfigFile(values, argv[i + 1]); !e.empty()) return e;
  auto rest = values.parseFlags(argc, argv);
  if (!rest.ok()) return rest.error().message;
  if (!rest.value().empty()) return "unexpected argument: " + rest.value().front();
  return {};
}

}  // namespace pc
