#include "app/options.h"

#include <cstdlib>
#include <cstring>

namespace app {

const char* usageText() {
  return "usage: plumecross [options]\n"
         "  --headless            run without a window (needs --script, --replay or --seconds)\n"
         "  --scene N             start in scene N (0 the menu, 1 the offline race)\n"
         "  --seed S              seed of the shared random generator\n"
         "  --players N           field size for a run that starts in the race (default: 92 to 98)\n"
         "  --profile DIR         keep the profile in DIR (headless default: a fresh one in memory)\n"
         "  --script FILE         run a test script, printing one JSON object per line\n"
         "  --record FILE         write the seed and every input with its frame to FILE\n"
         "  --replay FILE         play a recorded run back\n"
         "  --seconds S           headless: run S seconds of game time, then stop\n"
         "  --screenshot FILE     render --frames N frames and save the last one as a PNG\n"
         "  --frames N            frames to render before the screenshot\n"
         "  --width W --height H  window or screen size (default 1280x720)\n"
         "  --fullscreen          start in fullscreen (F11 toggles)\n"
         "  --config FILE         read settings from FILE instead of the per-user config file\n"
         "  --set NAME=VALUE      override one setting\n"
         "  --print-config        print every setting with its doc and value, then exit\n"
         "  --print-settings-table  print the settings as the README's Markdown table, then exit\n"
         "  --log-level L         debug, info, warn, error or off\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto need = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    auto number = [&](const char* v, long lo, long hi, long& out) {
      char* end = nullptr;
      out = std::strtol(v, &end, 10);
      if (!end || *end || out < lo || out > hi) {
        error = a + ": '" + v + "' is not a number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
      }
      return true;
    };
    long n = 0;
    const char* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--print-config") {
      o.printConfig = true;
    } else if (a == "--print-settings-table") {
      o.printSettingsTable = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--scene") {
      if (!(v = need("a scene number")) || !number(v, 0, 1, n)) return false;
      o.scene = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!(v = need("a seed")) || !number(v, 0, 4294967295L, n)) return false;
      o.seed = static_cast<unsigned>(n);
      o.seedGiven = true;
    } else if (a == "--players") {
      if (!(v = need("a count")) || !number(v, 2, 1000, n)) return false;
      o.players = static_cast<int>(n);
    } else if (a == "--frames") {
      if (!(v = need("a count")) || !number(v, 1, 1000000, n)) return false;
      o.frames = static_cast<int>(n);
    } else if (a == "--width") {
      if (!(v = need("pixels")) || !number(v, 64, 16384, n)) return false;
      o.width = static_cast<int>(n);
    } else if (a == "--height") {
      if (!(v = need("pixels")) || !number(v, 64, 16384, n)) return false;
      o.height = static_cast<int>(n);
    } else if (a == "--seconds") {
      if (!(v = need("seconds"))) return false;
      char* end = nullptr;
      o.seconds = std::strtod(v, &end);
      if (!end || *end || !(o.seconds > 0)) {
        error = "--seconds: '" + std::string(v) + "' is not a positive number";
        return false;
      }
    } else if (a == "--profile") {
      if (!(v = need("a folder"))) return false;
      o.profileDir = v;
    } else if (a == "--script") {
      if (!(v = need("a file"))) return false;
      o.script = v;
    } else if (a == "--record") {
      if (!(v = need("a file"))) return false;
      o.record = v;
    } else if (a == "--replay") {
      if (!(v = need("a file"))) return false;
      o.replay = v;
    } else if (a == "--screenshot") {
      if (!(v = need("a file"))) return false;
      o.screenshot = v;
    } else if (a == "--config") {
      if (!(v = need("a file"))) return false;
      o.configFile = v;
    } else if (a == "--log-level") {
      if (!(v = need("a level"))) return false;
      o.logLevel = v;
    } else if (a == "--set") {
      if (!(v = need("NAME=VALUE"))) return false;
      const char* eq = std::strchr(v, '=');
      if (!eq || eq == v) {
        error = "--set needs NAME=VALUE";
        return false;
      }
      o.sets.emplace_back(std::string(v, eq), std::string(eq + 1));
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (o.headless && o.script.empty() && o.replay.empty() && o.seconds <= 0 && o.screenshot.empty()) {
    error = "--headless needs --script, --replay or --seconds";
    return false;
  }
  if (!o.script.empty() && !o.replay.empty()) {
    error = "--script and --replay cannot be combined";
    return false;
  }
  return true;
}

}  // namespace app
