#pragma once
// plumecross-rooms' settings, each declared once (room_settings.cpp) with its type, default,
// range and doc: the defaults of ServerConfig and ServiceLimits, the flags and the config file,
// --help and the README's table all come from those declarations.
#include <string>

#include "base/settings.h"

namespace pc::rooms {

struct ServerConfig;

// Every setting of the room server (each also the flag --NAME).
const SettingCatalog& roomSettingCatalog();

// What the command line asked for besides the settings.
struct RoomsCommandLine {
  bool help = false;
  bool printSettingsTable = false;
  std::string logLevel = "info";
};

// Reads `--config FILE` first (wherever it stands), then every flag over it, into `config`.
// An empty string, or what is wrong.
std::string parseServerFlags(int argc, const char* const* argv, ServerConfig& config, RoomsCommandLine& command);
// The usage text: one line per setting, from the declarations.
std::string serverFlagsHelp();

}  // namespace pc::rooms
