#pragma once
// The flags every server program takes besides its settings (--config FILE, --help / -h and
// --print-settings-table) and the reading of a command line with them: the config file
// first, wherever --config stands, then every flag over it.

#include <string>

#include "base/settings.h"

namespace pc {

class ServerFlags {
 public:
  // Declares the three flags in `catalog`; declared before the settings, help lists them first.
  explicit ServerFlags(SettingCatalog& catalog);
  // Reads `argv` into `values`: empty, or what was wrong (an unreadable or malformed config
  // file, a bad flag or value, an argument that is no flag).
  std::string read(SettingValues& values, int argc, const char* const* argv) const;
  bool help(const SettingValues& values) const { return values.get(help_); }
  bool printSettingsTable(const SettingValues& values) const { return values.get(printTable_); }

 private:
  Setting<std::string> config_;
  Setting<bool> help_;
  Setting<bool> printTable_;
};

// Reads a config file's `name = value` lines into `values`: empty, or what was wrong.
std::string loadConfigFile(SettingValues& values, const std::string& path);

}  // namespace pc
