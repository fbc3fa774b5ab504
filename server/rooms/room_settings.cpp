/*
 * Registers the room server's settings in one catalogue and turns a set of their values into
 * ServerConfig and ServiceLimits. The default constructors and the command line share the same two
 * fill functions: the constructors pass a fresh set of values, while the parser first reads the
 * flags into one. Defaults and parsed values therefore take one path and cannot drift apart. A new
 * setting that feeds a config field needs both its declaration and a line in a fill function, or
 * its value never reaches the config.
 */
#include "server/rooms/room_settings.h"

#include "base/server_flags.h"
#include "server/rooms/room_server.h"

namespace pc::rooms {

namespace {

// The function-local static is built on the first call, so the catalogue exists before the
// constants below hand it to their constructors, even if another file asks for it earlier during
// start-up.
SettingCatalog& catalog() {
  // A server takes every setting as the flag --NAME too.
  static SettingCatalog c(/*flagsFromKeys=*/true);
  return c;
}

using Text = std::string;

// The command line's own flags.
const ServerFlags serverFlags{catalog()};

// The settings, in the order --help and the README list them.
const Setting<Text> bind{catalog(), "bind", "127.0.0.1", "address to listen on (`0.0.0.0` for every interface)"};
const Setting<int> port{catalog(), "port", 0, "UDP port; 0 picks a free one (logged)", {.min = 0, .max = 65535}};
// Zero is a real choice here (pick a free port), so "off" needs a value outside the port range;
// fill() turns -1 into an empty optional.
const Setting<int> webSocketPort{catalog(),
                                 "websocket-port",
                                 -1,
                                 "TCP port for browsers over WebSocket; -1: off, 0 picks a free one (logged)",
                                 {.min = -1, .max = 65535}};
const Setting<int> maxPeers{catalog(), "max-peers", 4000, "connections at once", {.min = 1, .max = 4095}};
const Setting<int> maxRooms{catalog(), "max-rooms", 10000, "rooms at once", {.min = 1, .max = 1e7}};
// The range matches the uint8_t this ends up in. With a maximum of 256 the cast in fillLimits()
// would wrap 256 to 0.
const Setting<int> maxPlayers{
    catalog(), "max-players", 16, "players per room, and the size of a room created with 0", {.min = 1, .max = 255}};
const Setting<int> maxBuffered{catalog(), "max-buffered", 1000, "buffered calls kept per room", {.min = 0, .max = 1e6}};
// The default is 262144 bytes. The maximum of 1 << 30 still fits a 32-bit int, which 1 << 31 would
// not.
const Setting<int> maxBufferedBytes{
    catalog(), "max-buffered-bytes", 256 * 1024, "bytes of buffered calls kept per room", {.min = 0, .max = 1 << 30}};
const Setting<int> maxObjects{
    catalog(), "max-objects", 32, "network-created objects per player", {.min = 0, .max = 999}};
const Setting<double> rate{
    catalog(), "rate", 1000, "messages per second a peer may send, sustained", {.min = 1, .max = 1e9}};
const Setting<double> burst{catalog(), "burst", 2000, "messages a peer may send in a burst", {.min = 1, .max = 1e9}};
const Setting<double> helloTimeout{catalog(),
                                   "hello-timeout",
                                   5,
                                   "seconds a new connection has to say Hello before it is dropped",
                                   {.min = 0.1, .max = 3600}};
const Setting<int> maxPeersPerAddress{catalog(),
                                      "max-peers-per-address",
                                      32,
                                      "connections at once from one IP address (0: no limit)",
                                      {.min = 0, .max = 4095}};
const Setting<double> listRate{catalog(),
                               "list-rate",
                               4,
                               "room lists and random joins per second a peer may ask for, sustained",
                               {.min = 0.01, .max = 1e6}};
const Setting<double> listBurst{
    catalog(), "list-burst", 8, "room lists and random joins a peer may ask for in a burst", {.min = 1, .max = 1e6}};
const Setting<int> listScan{catalog(),
                            "list-scan",
                            2000,
                            "rooms one room list or random join looks at, in creation order",
                            {.min = 1, .max = 1e7}};
// The maximum must stay within net::kMaxRoomsListed, the ceiling ServiceLimits gives for one list.
const Setting<int> listMax{catalog(), "list-max", 200, "rooms one room list returns", {.min = 1, .max = 200}};
const Setting<double> statsInterval{
    catalog(), "stats-interval", 10, "seconds between stats lines; 0: none", {.min = 0, .max = 86400}};
// This one has no field in ServerConfig; parseServerFlags() hands it back through RoomsCommandLine
// instead.
const Setting<Text> logLevel{catalog(),
                             "log-level",
                             "info",
                             "least level logged (`PLUMECROSS_LOG` wins)",
                             {.choices = {"debug", "info", "warn", "error", "off"}}};

// The casts to unsigned and narrower types do no checking of their own. They rely on the declared
// ranges, whose minimums keep negative numbers away from size_t.
void fillLimits(ServiceLimits& l, const SettingValues& v) {
  l.maxRooms = size_t(v.get(maxRooms));
  l.maxPlayersPerRoom = uint8_t(v.get(maxPlayers));
  l.maxBufferedCallsPerRoom = size_t(v.get(maxBuffered));
  l.maxBufferedBytesPerRoom = size_t(v.get(maxBufferedBytes));
  l.maxObjectsPerActor = size_t(v.get(maxObjects));
  l.messagesPerSecond = v.get(rate);
  l.messageBurst = v.get(burst);
  l.helloTimeoutSeconds = v.get(helloTimeout);
  l.maxPeersPerAddress = size_t(v.get(maxPeersPerAddress));
  l.listsPerSecond = v.get(listRate);
  l.listBurst = v.get(listBurst);
  l.maxRoomsScanned = size_t(v.get(listScan));
  l.maxRoomsListed = size_t(v.get(listMax));
}

void fill(ServerConfig& c, const SettingValues& v) {
  c.bindAddress = v.get(bind);
  c.port = uint16_t(v.get(port));
  // The else branch matters when the config already holds a port: without the reset, a value of -1
  // would leave the old one in place.
  if (v.get(webSocketPort) >= 0)
    c.webSocketPort = uint16_t(v.get(webSocketPort));
  else
    c.webSocketPort.reset();
  c.maxPeers = size_t(v.get(maxPeers));
  c.statsIntervalSeconds = v.get(statsInterval);
  fillLimits(c.limits, v);
}

}  // namespace

ServiceLimits::ServiceLimits() { fillLimits(*this, SettingValues(catalog())); }

ServerConfig::ServerConfig() { fill(*this, SettingValues(catalog())); }

const SettingCatalog& roomSettingCatalog() { return catalog(); }

// Flags are read into a local set of values, so an error returns before config or command is
// touched. On success every field fill() covers is overwritten, including those whose flag was not
// given; changes a caller makes by hand must come after this call. A request for help does not
// stop the parsing, so the caller has to look at command.help.
std::string parseServerFlags(int argc, const char* const* argv, ServerConfig& config, RoomsCommandLine& command) {
  SettingValues values(catalog());
  if (std::string e = serverFlags.read(values, argc, argv); !e.empty()) return e;
  command.help = serverFlags.help(values);
  command.printSettingsTable = serverFlags.printSettingsTable(values);
  command.logLevel = values.get(logLevel);
  fill(config, values);
  return {};
}

std::string serverFlagsHelp() {
  return "usage: plumecross-rooms [--config FILE] [--SETTING VALUE]...\n"
         "The realtime room service. Settings (also `SETTING = VALUE` lines in the config file):\n" +
         catalog().flagHelp();
}

}  // namespace pc::rooms
