// plumecross-rooms: parses the flags, runs the room service until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/rooms/room_server.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  pc::rooms::ServerConfig config;
  bool help = false;
  std::string err = pc::rooms::parseServerFlags(argc, argv, config, help);
  if (help) {
    std::fputs(pc::rooms::serverFlagsHelp().c_str(), stdout);
    return 0;
  }
  if (!err.empty()) {
    std::fprintf(stderr, "plumecross-rooms: %s\n%s", err.c_str(), pc::rooms::serverFlagsHelp().c_str());
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  pc::rooms::RoomServer server(config);
  if (!server.start(&err)) {
    std::fprintf(stderr, "plumecross-rooms: %s\n", err.c_str());
    return 1;
  }
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::fprintf(stderr, "plumecross-rooms: shutting down\n");
  server.stop();
  return 0;
}
