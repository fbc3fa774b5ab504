/*
 * Declares the command-line flags and turns argv into an Options. Each flag is a constant that
 * enters itself in one shared catalog while the program's statics are set up, before main runs.
 * parseOptions has that catalog parse the arguments, copies the values into the plain struct and
 * then refuses combinations that cannot run. The usage text and the flags table come from the same
 * catalog, so a new flag needs a declaration here, a field in Options and a line that copies it.
 */
#include "app/options.h"

namespace app {

namespace {
// A local static is built on first call, so the catalog exists before the first flag below
// registers, whatever the order in which files are initialised.
pc::SettingCatalog& catalog() {
  static pc::SettingCatalog c;
  return c;
}

namespace flag {
using pc::Setting;
using Strings = std::vector<std::string>;
// Has to stay above the flags: statics in one file are initialised from top to bottom, and each
// flag takes this reference.
pc::SettingCatalog& c = catalog();
constexpr bool kFlagOnly = false;

const Setting<bool> headless{c,
                             "headless",
                             false,
                             "run without a window (needs --script, --replay or --seconds)",
                             {.flag = "--headless", .config = kFlagOnly}};
// Ignored when a replay is given, since main then takes the scene from the recording.
const Setting<int> scene{c,
                         "scene",
                         0,
                         "start in scene N: 0 the menu, 1 the offline race",
                         {.flag = "--scene", .arg = "N", .min = 0, .max = 1, .config = kFlagOnly}};
// The maximum is 2^32 - 1, the largest value that survives the cast to a 32-bit unsigned in
// parseOptions; a 32-bit int could not hold it, hence long long.
const Setting<long long> seed{c,
                              "seed",
                              0,
                              "seed of the shared random generator; without it, the clock",
                              {.flag = "--seed", .arg = "S", .min = 0, .max = 4294967295.0, .config = kFlagOnly}};
// The default 0 lies below the minimum of 2, so it can only mean that no size was given.
const Setting<int> players{c,
                           "players",
                           0,
                           "field size for a run that starts in the race; without it, 92 to 98",
                           {.flag = "--players", .arg = "N", .min = 2, .max = 1000, .config = kFlagOnly}};
// A replay without this flag also plays on a profile in memory, even in a window.
const Setting<std::string> profile{c,
                                   "profile",
                                   "",
                                   "keep the profile in DIR; headless without it: a fresh one in memory",
                                   {.flag = "--profile", .arg = "DIR", .config = kFlagOnly}};
const Setting<std::string> script{c,
                                  "script",
                                  "",
                                  "run a test script, printing one JSON object per line",
                                  {.flag = "--script", .arg = "FILE", .config = kFlagOnly}};
// Works with a script, a replay or a normal run; parseOptions does not restrict it.
const Setting<std::string> record{c,
                                  "record",
                                  "",
                                  "write the seed and every input with its frame to FILE",
                                  {.flag = "--record", .arg = "FILE", .config = kFlagOnly}};
const Setting<std::string> replay{
    c, "replay", "", "play a recorded run back", {.flag = "--replay", .arg = "FILE", .config = kFlagOnly}};
// As the minimum is above 0, main and parseOptions can take `seconds > 0` to mean the flag was
// given.
const Setting<double> seconds{c,
                              "seconds",
                              0,
                              "headless: run S seconds of game time, then stop",
                              {.flag = "--seconds", .arg = "S", .min = 0.001, .max = 1e7, .config = kFlagOnly}};
const Setting<std::string> screenshot{c,
                                      "screenshot",
                                      "",
                                      "render --frames N frames and save the last one as a PNG",
                                      {.flag = "--screenshot", .arg = "FILE", .config = kFlagOnly}};
const Setting<int> frames{c,
                          "frames",
                          60,
                          "frames to render before the screenshot",
                          {.flag = "--frames", .arg = "N", .min = 1, .max = 1000000, .config = kFlagOnly}};
// These defaults are the ones that count: parseOptions copies them over the initial values in
// Options.
const Setting<int> width{c,
                         "width",
                         1280,
                         "window or screen width",
                         {.flag = "--width", .arg = "W", .min = 64, .max = 16384, .config = kFlagOnly}};
const Setting<int> height{c,
                          "height",
                          720,
                          "window or screen height",
                          {.flag = "--height", .arg = "H", .min = 64, .max = 16384, .config = kFlagOnly}};
const Setting<bool> fullscreen{
    c, "fullscreen", false, "start in fullscreen (F11 toggles)", {.flag = "--fullscreen", .config = kFlagOnly}};
const Setting<std::string> config{c,
                                  "config",
                                  "",
                                  "read settings from FILE instead of the per-user config file",
                                  {.flag = "--config", .arg = "FILE", .config = kFlagOnly}};
// A list, so repeated flags add up. parseOptions only splits the text; whether a setting of that
// name exists is found out later, in loadSettings.
const Setting<Strings> set{
    c, "set", {}, "override one setting (repeatable)", {.flag = "--set", .arg = "NAME=VALUE", .config = kFlagOnly}};
const Setting<bool> printConfig{c,
                                "print-config",
                                false,
                                "print every setting with its doc and value, then exit",
                                {.flag = "--print-config", .config = kFlagOnly}};
const Setting<bool> printSettingsTable{c,
                                       "print-settings-table",
                                       false,
                                       "print the settings as the README's Markdown table, then exit",
                                       {.flag = "--print-settings-table", .config = kFlagOnly}};
const Setting<bool> printFlagsTable{c,
                                    "print-flags-table",
                                    false,
                                    "print these flags as the README's Markdown table, then exit",
                                    {.flag = "--print-flags-table", .config = kFlagOnly}};
// Empty means not given, which lets main look at the environment variable. The choices bind only
// the flag, not that variable.
const Setting<std::string> logLevel{
    c,
    "log-level",
    "",
    "log lines at L and above; without it, $PLUMECROSS_LOG, else info (headless: warn)",
    {.flag = "--log-level", .arg = "L", .choices = {"debug", "info", "warn", "error", "off"}, .config = kFlagOnly}};
const Setting<bool> help{
    c, "help", false, "print this text, then exit", {.flag = "--help", .alias = "-h", .config = kFlagOnly}};
}  // namespace flag
}  // namespace

const pc::SettingCatalog& flagCatalog() { return catalog(); }

std::string usageText() { return "usage: plumecross [options]\n" + catalog().flagHelp(); }

// Expects a fresh Options, because `sets` is appended to and not cleared. When it returns false,
// `o` may be partly filled and should not be used.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  pc::SettingValues v(catalog());
  auto rest = v.parseFlags(argc, argv);
  if (!rest.ok()) {
    error = rest.error().message;
    return false;
  }
  // The program takes no plain arguments, so the first one left over is reported.
  if (!rest->empty()) {
    error = "unexpected argument '" + rest->front() + "'";
    return false;
  }
  o.headless = v.get(flag::headless);
  o.scene = v.get(flag::scene);
  // Zero is both the default and a valid seed, so only isSet can tell `--seed 0` from no flag.
  o.seedGiven = v.isSet(flag::seed);
  o.seed = static_cast<unsigned>(v.get(flag::seed));
  o.players = v.get(flag::players);
  o.profileDir = v.get(flag::profile);
  o.script = v.get(flag::script);
  o.record = v.get(flag::record);
  o.replay = v.get(flag::replay);
  o.seconds = v.get(flag::seconds);
  o.screenshot = v.get(flag::screenshot);
  o.frames = v.get(flag::frames);
  o.width = v.get(flag::width);
  o.height = v.get(flag::height);
  o.fullscreen = v.get(flag::fullscreen);
  o.configFile = v.get(flag::config);
  o.logLevel = v.get(flag::logLevel);
  o.printConfig = v.get(flag::printConfig);
  o.printSettingsTable = v.get(flag::printSettingsTable);
  o.printFlagsTable = v.get(flag::printFlagsTable);
  o.help = v.get(flag::help);
  for (const std::string& s : v.get(flag::set)) {
    // Splits at the first '=': "a=b=c" sets a to "b=c", and "a=" gives a an empty value. "=x" has
    // no name and is refused.
    auto eq = s.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--set needs NAME=VALUE";
      return false;
    }
    o.sets.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  // Skips the combination checks, so `--headless --help` prints the usage text. Unknown flags and
  // a malformed --set have already failed above.
  if (o.help) return true;
  // A headless run has no window to close, so something else must end it. --screenshot counts too,
  // though the message does not list it.
  if (o.headless && o.script.empty() && o.replay.empty() && o.seconds <= 0 && o.screenshot.empty()) {
    error = "--headless needs --script, --replay or --seconds";
    return false;
  }
  // main would take the script branch and never play the replay, after already adopting its seed
  // and profile.
  if (!o.script.empty() && !o.replay.empty()) {
    error = "--script and --replay cannot be combined";
    return false;
  }
  return true;
}

}  // namespace app
