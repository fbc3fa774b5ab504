// plumecross-rooms: reads the settings, runs the room service until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/log.h"
#include "server/rooms/room_server.h"
#include "server/rooms/room_settings.h"

namespace {
// A signal handler may do very little, so it only sets this flag, and the loop in main() sees it
// within about 50 ms.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  pc::Log& log = pc::processLog();
  log.setTimestamps(true);
  pc::rooms::ServerConfig config;
  pc::rooms::RoomsCommandLine command;
  std::string err = pc::rooms::parseServerFlags(argc, argv, config, command);
  if (!err.empty()) {
    log.error("plumecross-rooms", err + " (see --help)");
    // Status 2 means a bad command line, 1 a server that could not start.
    return 2;
  }
  // PLUMECROSS_LOG, when set, wins over the setting (as in every plumecross program).
  const char* env = std::getenv("PLUMECROSS_LOG");
  // An empty variable counts as unset, so the setting applies then.
  log.setLevel(pc::Log::parseLevel(env && *env ? env : command.logLevel, pc::LogLevel::Info));
  if (command.help) {
    std::fputs(pc::rooms::serverFlagsHelp().c_str(), stdout);
    return 0;
  }
  if (command.printSettingsTable) {
    std::fputs(pc::rooms::roomSettingCatalog().markdownTable().c_str(), stdout);
    return 0;
  }
  // Installed before start(), so that a signal arriving while the server comes up still leads to
  // an orderly stop().
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  pc::rooms::RoomServer server(config);
  if (!server.start(&err)) {
    log.error("plumecross-rooms", err);
    return 1;
  }
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  log.info("plumecross-rooms", "shutting down");
  // Returns once the service thread has sent its shutdown notices and ended.
  server.stop();
  return 0;
}
