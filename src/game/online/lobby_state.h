#pragma once
// Where the menu's online flow stands, and the one function that moves it on an event. A
// notification that does not fit the state (a room list after the player went back, a second
// `changeScene`) leaves the state as it is, and its handler does nothing.
#include <cstdint>

namespace game {

enum class LobbyState : uint8_t {
  Offline,             // not connected (the online buttons are off)
  Connecting,          // asked to connect
  Idle,                // connected, in no room (the online buttons are on)
  WaitingForRoomList,  // asked for the filtered room list
  Creating,            // asked to create a room
  Joining,             // asked to join a room by name
  Stuck,               // a join or create failed, or the named room did not fit: only back helps
  PrivateLobby,        // in a private room: the friends lobby
  OnlineLobby,         // in an online room: the online lobby
  Loading,             // `changeScene` arrived: the loading routine runs into the race
};

enum class LobbyEvent : uint8_t {
  Connect,            // the game asked to connect
  Connected,          // connected to the service
  ConnectionLost,     // the connection failed or dropped
  AskRoomList,        // a room-list request went out
  CreateRoom,         // a create request went out
  JoinRoom,           // a join request went out
  NoFit,              // the list held a room of the typed number whose name part is not the room code
  JoinedPrivate,      // joined (or created) a private room
  JoinedOnline,       // joined (or created) an online room
  RoomRequestFailed,  // the room list, create or join was refused
  ChangeScene,        // the master's `changeScene` was accepted
  Back,               // a lobby back button: disconnect (a connect follows)
};

const char* lobbyStateName(LobbyState s);

// The state after `e` in `s`; `s` itself when `e` does not apply there.
LobbyState nextLobbyState(LobbyState s, LobbyEvent e);

}  // namespace game
