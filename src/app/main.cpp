// plumecross: flags and config, the profile, a platform, the first scene, then the loop.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <memory>

#include "app/options.h"
#include "app/paths.h"
#include "app/services.h"
#include "engine/engine.h"
#include "game/automation/replay.h"
#include "game/automation/script_runner.h"
#include "game/automation/wall_clock_pace.h"
#include "game/scenes/bootstrap.h"
#include "game/shell/profile_notice.h"
#include "game/shell/settings.h"
#include "platform/platform.h"

namespace {

// Returns the exit code so that main can write `return fail(...)`: 2 unless the caller says
// otherwise, as for a replay that does not play through.
int fail(const std::string& msg, int code = 2) {
  std::fprintf(stderr, "plumecross: %s\n", msg.c_str());
  return code;
}

// Reads the config file first and applies --set after it, so the command line wins. A bad line in
// the file only warns and a missing per-user file is fine, but an unreadable file named by
// --config or a bad --set stops the start.
bool loadSettings(pc::Engine& engine, const app::Options& o, std::string& error) {
  game::Settings& s = game::settings(engine);
  std::string path = o.configFile.empty() ? app::userConfigFile() : o.configFile;
  std::string text;
  if (app::readFile(path, text)) {
    for (auto& p : s.loadConfig(text)) engine.log().warn("Config", path + ": " + p.message);
  } else if (!o.configFile.empty()) {
    error = "cannot read config file '" + path + "'";
    return false;
  }
  for (auto& [k, v] : o.sets)
    if (auto r = s.setText(k, v); !r.ok()) {
      error = "--set: " + r.error().message + (r.error().code == pc::Errc::NotFound ? " (see --print-config)" : "");
      return false;
    }
  return true;
}

// Opens the profile in `dir`. Nothing the disk does stops the game: a file that is not a
// profile is set aside (never deleted) and a fresh one started; a folder that cannot be
// written gives a store that runs on in memory and saves when it can. The notice tells the
// player either way.
void openProfile(pc::Engine& engine, app::Services& services, const app::Options& o) {
  std::string dir = o.profileDir;
  // Returning here leaves the engine on the profile it already has and sets no profile folder, so
  // Services::install starts no embedded backend either.
  if (dir.empty() && (o.headless || !o.replay.empty())) return;  // a fresh profile in memory
  if (dir.empty()) dir = app::userDataDir();
  std::error_code ec;
  // From /home/u, "saves/../p" becomes "/home/u/p". The path is tidied as text, without resolving
  // links; on an error `dir` stays as typed.
  if (auto abs = std::filesystem::absolute(dir, ec); !ec) dir = abs.lexically_normal().string();  // for the player
  std::string makeError;
  if (!app::makeDirs(dir, makeError)) engine.log().warn("Profile", makeError);
  std::string file = dir + "/profile.sqlite";
  game::ProfileOpening opening;
  auto store = pc::openSqliteProfileStore(file);
  // Only a Corrupt file is moved away. Any other error leaves the file in place and falls through
  // to the unsaved store below.
  if (!store.ok() && store.error().code == pc::Errc::Corrupt) {
    engine.log().warn("Profile", store.error().message);
    if (auto aside = pc::setAsideProfileFile(file); aside.ok()) {
      engine.log().warn("Profile", "kept the unreadable profile as '" + *aside + "' and started a new one");
      opening.setAsidePath = *aside;
      store = pc::openSqliteProfileStore(file);
    } else {
      engine.log().warn("Profile", aside.error().message + "; playing on a profile that cannot be saved");
      opening.unreadablePath = file;
      store = pc::makeUnsavedProfileStore(store.error());
    }
  }
  if (!store.ok()) {  // the fresh file after setting the old one aside is unreadable too
    engine.log().warn("Profile", store.error().message);
    // A path noted above stays, so after a successful set-aside the notice still tells where the
    // old profile went.
    if (opening.unreadablePath.empty() && opening.setAsidePath.empty()) opening.unreadablePath = file;
    store = pc::makeUnsavedProfileStore(store.error());
  }
  if ((*store)->degraded() && opening.unreadablePath.empty())
    engine.log().warn("Profile", (*store)->lastError().message + "; playing on without saving for now");
  // Moves the store out, so every look at `*store` has to come before this line.
  engine.setProfile(std::move(store).value());
  engine.setService(std::make_shared<game::ProfileOpening>(opening));
  // Must happen before Services::install, which puts the embedded backend's database in this
  // folder.
  services.setProfileFolder(engine, dir);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit then makes a write fail (EFBIG) instead of killing the game; the
  // profile store carries on in memory.
  std::signal(SIGXFSZ, SIG_IGN);
  app::Options o;
  std::string error;
  if (!app::parseOptions(argc, argv, o, error)) return fail(error + "\n" + app::usageText());
  if (o.help) {
    std::fputs(app::usageText().c_str(), stdout);
    return 0;
  }

  // Declared before the services, the platform and the runner, so it is destroyed after them; they
  // work on it by reference.
  pc::Engine engine;
  const char* envLevel = std::getenv("PLUMECROSS_LOG");
  pc::LogLevel fallback = o.headless ? pc::LogLevel::Warn : pc::LogLevel::Info;
  // The flag beats the environment variable, which beats the fallback. Set before loadSettings, so
  // that its warnings already follow the chosen level.
  engine.log().setLevel(pc::Log::parseLevel(!o.logLevel.empty() ? o.logLevel : (envLevel ? envLevel : ""), fallback));

  if (!loadSettings(engine, o, error)) return fail(error);
  if (o.printSettingsTable) {
    std::fputs(game::settingsMarkdownTable().c_str(), stdout);
    return 0;
  }
  if (o.printFlagsTable) {
    std::fputs(app::flagCatalog().flagsMarkdownTable().c_str(), stdout);
    return 0;
  }
  // Comes after loadSettings, so the values printed include the config file and every --set.
  if (o.printConfig) {
    std::fputs(game::settings(engine).configText().c_str(), stdout);
    return 0;
  }

  game::Replay replay;
  if (!o.replay.empty()) {
    std::string text;
    if (!app::readFile(o.replay, text)) return fail("cannot read replay '" + o.replay + "'");
    if (!game::Replay::load(text, replay, error)) return fail(error);
    // The recording's seed, scene and field size replace those from the command line. Marking the
    // seed as given keeps the clock from replacing it below.
    o.seed = replay.seed;
    o.seedGiven = true;
    o.scene = replay.scene;
    o.players = replay.players;
  }
  app::Services services;
  openProfile(engine, services, o);
  // Needs the profile openProfile has just put in place, and must precede install, which reads the
  // device id from it.
  if (!o.replay.empty()) replay.restoreProfile(engine.profile());

  // The cast keeps the low bits of the clock. The result goes into `o.seed`, so a recording of an
  // unseeded run still holds the seed it used.
  if (!o.seedGiven) o.seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine.random().setSeed(o.seed);

  pc::PlatformOptions po;
  po.width = o.width;
  po.height = o.height;
  po.fullscreen = o.fullscreen;
  po.screenshotPath = o.screenshot;
  po.screenshotFrames = o.frames;
  if (!o.replay.empty()) po.fixedFrameTime = replay.frameTime;
  std::unique_ptr<pc::Platform> platform = o.headless ? pc::makeHeadlessPlatform() : pc::makeSdlPlatform();
  // makeSdlPlatform gives null in a build without SDL.
  if (!platform) return fail("this build has no window support; run with --headless");
  if (!platform->open(engine, po, error)) return fail(error);

  services.install(engine, o.headless);

  game::Replay recording;
  if (!o.record.empty()) {
    recording.seed = o.seed;
    recording.scene = o.scene;
    recording.players = o.players;
    recording.frameTime = po.fixedFrameTime;
    // Taken before startGame, so the recording holds the profile as the first scene finds it.
    recording.captureProfile(engine.profile());
  }

  game::startGame(engine, o.scene, o.players);

  game::ScriptRunner::Config rc;
  rc.frameTime = po.fixedFrameTime;
  // The runner draws frames through this, so a script or replay drives the loop itself instead of
  // using the one at the end.
  rc.step = [&] { platform->frame(engine); };
  rc.output = [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a program reading through a pipe gets each result at once.
    std::fflush(stdout);
  };
  rc.record = o.record.empty() ? nullptr : &recording;
  game::ScriptRunner runner(engine, rc);

  int code = 0;
  if (!o.script.empty()) {
    std::string text;
    if (!app::readFile(o.script, text)) return fail("cannot read script '" + o.script + "'");
    game::ParsedScript script = game::parseScript(text);
    if (!script.errors.empty()) {
      for (auto& e : script.errors) std::fprintf(stderr, "plumecross: %s: %s\n", o.script.c_str(), e.c_str());
      return 2;
    }
    // A positive result from run makes the exit code 1; the final output is still written.
    code = runner.run(script) > 0 ? 1 : 0;
    runner.emitFinal();
  } else if (!o.replay.empty()) {
    if (!runner.play(replay, error)) return fail(error, 1);
    runner.emitFinal();
  } else if (o.headless && o.seconds > 0) {
    // Adding 0.5 rounds to the nearest frame: 1 s at 0.02 s a frame gives 50.5, cut to 50. Less
    // than half a frame runs none.
    auto frames = static_cast<long>(o.seconds / po.fixedFrameTime + 0.5);
    game::WallClockPacer pacer(engine);
    for (long i = 0; i < frames && platform->frame(engine); ++i) pacer.afterFrame();
  } else {
    // Runs until frame() returns false. A headless run with only --screenshot also ends up here.
    while (platform->frame(engine)) {}
  }

  if (!o.record.empty()) {
    // Zero means the runner set no end, so the current frame count becomes the end of the
    // recording.
    if (recording.endFrame == 0) recording.endFrame = engine.time().frameCount();
    if (!app::writeFileAtomic(o.record, recording.save(), error)) code = fail(error);
  }
  platform->close(engine);
  // The services go while the engine is alive, and before the last save below, so changes made up
  // to here are part of it.
  services.shutdown(engine);
  // A last try for writes the disk refused; what still cannot be saved is said in the log.
  if (auto saved = engine.profile().retryWrites(); !saved.ok())
    engine.log().error("Profile", std::to_string(engine.profile().pendingWrites()) +
                                      " changes could not be saved: " + saved.error().message);
  // Changes that could not be saved are only logged; they do not alter the exit code.
  return code;
}
