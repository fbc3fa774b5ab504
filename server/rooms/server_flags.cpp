/*
 * Reads the command line as pairs of flag and value and writes each accepted value straight into
 * the ServerConfig. Numbers pass through one range check before they are cast to the field's type.
 * The result is an empty string on success or the message to show, and the ranges and defaults in
 * the help text are written by hand, so they must be changed together with the parser.
 */
#include <cstdlib>
#include <string>

#include "server/rooms/room_server.h"

namespace pc::rooms {

namespace {
bool parseNumber(const std::string& s, double lo, double hi, double& out) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod leaves end at the first character it cannot use, so "12x" fails on the x. The empty
  // string needs its own test: there end already points at the terminator and the value would pass
  // as 0.
  if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

std::string serverFlagsHelp() {
  return "plumecross-rooms: the realtime room service\n"
         "  --bind ADDR            address to listen on (default 127.0.0.1)\n"
         "  --port N               UDP port (default 0: any free port, logged)\n"
         "  --max-peers N          connections at once (default 4000, at most 4095)\n"
         "  --max-rooms N          rooms at once (default 10000)\n"
         "  --max-players N        players per room, and the size of rooms asking for 0 (default 16)\n"
         "  --max-buffered N       buffered calls kept per room (default 1000)\n"
         "  --max-objects N        network-created objects per player (default 32)\n"
         "  --rate N               messages per second a peer may send (default 1000)\n"
         "  --burst N              messages a peer may send in a burst (default 2000)\n"
         "  --stats-interval S     seconds between stats lines, 0 for none (default 10)\n";
}

std::string parseServerFlags(int argc, const char* const* argv, ServerConfig& c, bool& helpAsked) {
  helpAsked = false;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // Help ends the parsing at once: flags before it are already applied, later ones are not read.
    // It counts only where a flag is expected, so in "--bind --help" it is taken as the address.
    if (flag == "--help" || flag == "-h") {
      helpAsked = true;
      return {};
    }
    if (i + 1 >= argc) return "missing value for " + flag;
    std::string value = argv[++i];
    double v = 0;
    // Throwing leaves the if chain before the assignment that follows each call, so a rejected
    // value never reaches its field.
    auto number = [&](double lo, double hi) {
      if (!parseNumber(value, lo, hi, v))
        throw std::string("bad value '" + value + "' for " + flag);
    };
    try {
      if (flag == "--bind") c.bindAddress = value;
      else if (flag == "--port") { number(0, 65535); c.port = uint16_t(v); }
      else if (flag == "--max-peers") { number(1, 4095); c.maxPeers = size_t(v); }
      else if (flag == "--max-rooms") { number(1, 1e7); c.limits.maxRooms = size_t(v); }
      else if (flag == "--max-players") { number(1, 255); c.limits.maxPlayersPerRoom = uint8_t(v); }
      else if (flag == "--max-buffered") { number(0, 1e6); c.limits.maxBufferedCallsPerRoom = size_t(v); }
      else if (flag == "--max-objects") { number(0, 999); c.limits.maxObjectsPerActor = size_t(v); }
      else if (flag == "--rate") { number(1, 1e9); c.limits.messagesPerSecond = v; }
      else if (flag == "--burst") { number(1, 1e9); c.limits.messageBurst = v; }
      else if (flag == "--stats-interval") { number(0, 86400); c.statsIntervalSeconds = v; }
      else return "unknown flag " + flag;
    } catch (const std::string& e) {
      // Flags handled before the bad one stay applied in c.
      return e;
    }
  }
  return {};
}

}  // namespace pc::rooms
