#pragma once
// The match protocol of online play, in one place: the lobby, the room names and settings, the
// room-list filter, the scene views, and every remote call of a match with its arguments in
// order, its target, its view and who may send it. The menu's lobby and the race scene send
// through `send` and check what they receive with `accepts`, so both sides use one table.
//
// Calls to all and to all-buffered run their handler on the sender at once, inside the send
// (pc::net::Client does so); a received call carries the actor number the server stamped on it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/client.h"
#include "net/messages.h"

namespace game::match {

// ---- lobby and rooms ----

inline constexpr const char* kLobbyName = "myLobby";
inline constexpr pc::net::LobbyType kLobbyType = pc::net::LobbyType::SqlFilter;

// The bet number is always 0, so the room-code key is always "C0" (`MenuManager.ROOM_CODE`).
inline constexpr int kBetNumber = 0;
inline constexpr const char* kRoomCodePrefix = "C";
inline constexpr const char* kBetValuePrefix = "betNumber";
inline constexpr const char* kPrivateSuffix = "_Private";
inline constexpr const char* kOnlineSuffix = "_Online";
inline constexpr const char* kPrivateMarker = "Private";  // what a private room's name must contain
inline constexpr const char* kOnlineMarker = "Online";    // what an online room's name must contain
inline constexpr int kRoomNumberMin = 1000;               // both ends included
inline constexpr int kRoomNumberMax = 9998;

// "C" + bet number: the room's custom property key, the second part of every room name.
inline std::string roomCode(int bet = kBetNumber) { return kRoomCodePrefix + std::to_string(bet); }
// "betNumber" + bet number: the value of the room-code property.
inline std::string betValue(int bet = kBetNumber) { return kBetValuePrefix + std::to_string(bet); }
// The room-list filter both modes ask with: C0 = 'betNumber0'.
inline std::string roomFilter(int bet = kBetNumber) { return roomCode(bet) + " = '" + betValue(bet) + "'"; }
// "4711_C0": the room number and the room code, before the mode's suffix.
inline std::string roomBaseName(int roomNumber, int bet = kBetNumber) {
  return std::to_string(roomNumber) + "_" + roomCode(bet);
}
inline std::string privateRoomName(const std::string& baseName) { return baseName + kPrivateSuffix; }
inline std::string onlineRoomName(const std::string& baseName) { return baseName + kOnlineSuffix; }

// Maximum players: `playersCount` (0: nothing sets it) clamped to 2..4 (private) or 2..5 (online).
inline uint8_t maxPlayersPrivate(int playersCount) { return static_cast<uint8_t>(std::clamp(playersCount, 2, 4)); }
inline uint8_t maxPlayersOnline(int playersCount) { return static_cast<uint8_t>(std::clamp(playersCount, 2, 5)); }

// The settings of a room of either mode: visible, open, the room-code property shown in the lobby.
inline pc::net::RoomOptions roomOptions(const std::string& fullName, uint8_t maxPlayers, const std::string& roomCodeKey,
                                        const std::string& roomCodeValue) {
  pc::net::RoomOptions o;
  o.name = fullName;
  o.maxPlayers = maxPlayers;
  o.isVisible = true;
  o.isOpen = true;
  o.customProperties = {pc::net::Property{roomCodeKey, roomCodeValue}};
  o.lobbyProperties = {roomCodeKey};
  o.lobby = kLobbyName;
  return o;
}

// ---- the match ----

inline constexpr const char* kRaceSceneName = "GamePlayMultiplayer";
inline constexpr int kPrivateBots = 2;  // `changeScene`'s count in a private match
inline constexpr int kSeedMin = 0;      // every seed of the protocol, both ends included
inline constexpr int kSeedMax = 499;
inline constexpr int kOnlineBotsMin = 92;  // the online lobby's bot count, both ends included
inline constexpr int kOnlineBotsMax = 96;
inline constexpr int kResultRows = 4;      // `sendPlayerStats` rows 0..3
inline constexpr int kAnimationCount = 4;  // `playAnimation`: 0 Idle, 1 Walk, 2 WalkBack, 3 Die
inline constexpr float kLobbyCountdownSeconds = 30;
inline constexpr float kLoadingSeconds = 2.8f;  // the loader's "Chickens found: " routine

// The scene views that carry the calls (scene view ids are 1..999; no player owns them).
enum class View : int32_t {
  Lobby = 1,   // the object of MenuManager in the menu scene
  Loader = 2,  // the view NetworkManager holds in the menu scene
  Race = 3,    // the view GamePlayMultiplayer holds in the race scene
};
inline int32_t viewId(View v) { return static_cast<int32_t>(v); }

enum class ArgType : uint8_t { Int, Float, String };

// Who may send a call; receivers drop it from anyone else.
enum class Sender : uint8_t {
  Master,      // the room's current master client
  EntryOwner,  // the player whose entry index is argument 0 (a human entry)
  AnyPlayer,   // any player of the room
};

struct Call {
  std::string_view method;
  View view;
  pc::net::Target target;
  std::array<ArgType, 3> args{};
  int argCount = 0;
  Sender sender = Sender::AnyPlayer;
};

using pc::net::Target;
using A = ArgType;

// The message table. Two calls share the name sendSelectdPlayerToAll: the lobby form (two ints,
// lobby view) and the race form (three ints, race view).
namespace calls {
// Lobby view.
inline constexpr Call updateLobbyUI{"updateLobbyUI", View::Lobby, Target::All, {}, 0, Sender::AnyPlayer};
inline constexpr Call sendSeedAndBotsToAllPlayer{
    "sendSeedAndBotsToAllPlayer", View::Lobby, Target::AllBuffered, {A::Int, A::Int}, 2, Sender::Master};
inline constexpr Call updateLobbyOnlineModeUI{"updateLobbyOnlineModeUI", View::Lobby, Target::AllBuffered, {}, 0,
                                              Sender::AnyPlayer};
inline constexpr Call sendSelectdPlayerToAll_Lobby{"sendSelectdPlayerToAll", View::Lobby, Target::All,
                                                   {A::Int, A::Int},         2,           Sender::EntryOwner};
inline constexpr Call sendSelectdPlayerToAll_LobbyBadgesForOnlineMode{"sendSelectdPlayerToAll_LobbyBadgesForOnlineMode",
                                                                      View::Lobby,
                                                                      Target::All,
                                                                      {A::Int, A::Int, A::Int},
                                                                      3,
                                                                      Sender::EntryOwner};
// Loader view.
inline constexpr Call changeScene{"changeScene", View::Loader, Target::All, {A::String, A::Int}, 2, Sender::Master};
// Race view.
inline constexpr Call Initialize{"Initialize",  View::Race, Target::AllBuffered, {A::Int, A::Int, A::Int}, 3,
                                 Sender::Master};
inline constexpr Call sendSelectdPlayerToAll_Race{"sendSelectdPlayerToAll", View::Race, Target::All,
                                                  {A::Int, A::Int, A::Int}, 3,          Sender::EntryOwner};
inline constexpr Call playerSpawned{"playerSpawned", View::Race, Target::AllBuffered, {}, 0, Sender::AnyPlayer};
inline constexpr Call playAnimation{"playAnimation", View::Race, Target::All, {A::Int, A::Int}, 2, Sender::EntryOwner};
inline constexpr Call increamentRoad{"increamentRoad", View::Race, Target::All, {A::Int}, 1, Sender::EntryOwner};
inline constexpr Call updatePlayerDistance{"updatePlayerDistance", View::Race, Target::All,
                                           {A::Int, A::Float},     2,          Sender::EntryOwner};
// Any client on which a bot died by itself; the entry must be a bot's.
inline constexpr Call deathBot{"deathBot", View::Race, Target::All, {A::Int, A::Float}, 2, Sender::AnyPlayer};
inline constexpr Call playerDied{"playerDied", View::Race, Target::All, {A::Int}, 1, Sender::EntryOwner};
inline constexpr Call sendPlayerStats{"sendPlayerStats", View::Race, Target::All, {A::Int, A::String, A::Float}, 3,
                                      Sender::Master};
}  // namespace calls

inline constexpr std::array<const Call*, 15> kAllCalls = {
    &calls::updateLobbyUI,
    &calls::sendSeedAndBotsToAllPlayer,
    &calls::updateLobbyOnlineModeUI,
    &calls::sendSelectdPlayerToAll_Lobby,
    &calls::sendSelectdPlayerToAll_LobbyBadgesForOnlineMode,
    &calls::changeScene,
    &calls::Initialize,
    &calls::sendSelectdPlayerToAll_Race,
    &calls::playerSpawned,
    &calls::playAnimation,
    &calls::increamentRoad,
    &calls::updatePlayerDistance,
    &calls::deathBot,
    &calls::playerDied,
    &calls::sendPlayerStats,
};

// The table entry of a call received on `view`, or null for a method the view does not carry.
inline const Call* findCall(View view, std::string_view method) {
  for (const Call* c : kAllCalls)
    if (c->view == view && c->method == method) return c;
  return nullptr;
}

// True when `args` has the call's argument count and types, in order.
inline bool argsMatch(const Call& c, const pc::net::Args& args) {
  if (static_cast<int>(args.size()) != c.argCount) return false;
  for (int i = 0; i < c.argCount; ++i) {
    const pc::net::Arg& a = args[static_cast<size_t>(i)];
    bool ok = (c.args[static_cast<size_t>(i)] == A::Int && std::holds_alternative<int32_t>(a)) ||
              (c.args[static_cast<size_t>(i)] == A::Float && std::holds_alternative<float>(a)) ||
              (c.args[static_cast<size_t>(i)] == A::String && std::holds_alternative<std::string>(a));
    if (!ok) return false;
  }
  return true;
}

// Sends `c` with `args` through its view and target. False (nothing sent, no handler run) when
// the arguments do not fit the table or the client refuses (not in a room, over a limit).
inline bool send(pc::net::Client& client, const Call& c, const pc::net::Args& args = {}) {
  if (!argsMatch(c, args)) return false;
  return client.rpc(viewId(c.view), std::string(c.method), args, c.target);
}

// Argument readers for a call whose shape `argsMatch` has checked.
inline int32_t intArg(const pc::net::RpcCall& call, int i) {
  return std::get<int32_t>(call.args[static_cast<size_t>(i)]);
}
inline float floatArg(const pc::net::RpcCall& call, int i) {
  return std::get<float>(call.args[static_cast<size_t>(i)]);
}
inline const std::string& stringArg(const pc::net::RpcCall& call, int i) {
  return std::get<std::string>(call.args[static_cast<size_t>(i)]);
}

// True when `call` came from the room's current master.
inline bool fromMaster(const pc::net::Client& client, const pc::net::RpcCall& call) {
  return call.sender != 0 && call.sender == client.masterActor();
}

// The players of a match as they were when the master started it, sorted by actor number:
// the race counts these, not whoever is in the room later. NetworkManager fills it when
// `changeScene` arrives; the race scene reads it.
struct MatchStart {
  bool started = false;
  bool onlineMode = false;
  int totalBotsCount = 0;
  std::vector<pc::net::Player> players;
  // The entry index of `actor` among the starting players, or -1.
  int entryOf(int32_t actor) const {
    for (size_t i = 0; i < players.size(); ++i)
      if (players[i].actorNumber == actor) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace game::match
