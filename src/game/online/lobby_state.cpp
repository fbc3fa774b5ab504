/*
 * Names the states of the online flow and computes the state that follows an event, with pure
 * functions that store nothing, so the caller keeps the result and can compare it with the old
 * state to learn whether the event applied.
 */
#include "game/online/lobby_state.h"

namespace game {

const char* lobbyStateName(LobbyState s) {
  switch (s) {
    case LobbyState::Offline: return "offline";
    case LobbyState::Connecting: return "connecting";
    case LobbyState::Idle: return "idle";
    case LobbyState::WaitingForRoomList: return "waitingForRoomList";
    case LobbyState::Creating: return "creating";
    case LobbyState::Joining: return "joining";
    case LobbyState::Stuck: return "stuck";
    case LobbyState::PrivateLobby: return "privateLobby";
    case LobbyState::OnlineLobby: return "onlineLobby";
    case LobbyState::Loading: return "loading";
  }
  // Reached only by a value outside the enum. With no default case, a compiler can warn when a new
  // state has no name.
  return "offline";
}

LobbyState nextLobbyState(LobbyState s, LobbyEvent e) {
  using S = LobbyState;
  using E = LobbyEvent;
  switch (e) {
    case E::Connect: return s == S::Offline ? S::Connecting : s;
    case E::Connected: return s == S::Connecting ? S::Idle : s;
    case E::ConnectionLost: return s == S::Loading ? s : S::Offline;  // the race scene takes it from there
    case E::Back: return s == S::Loading ? s : S::Offline;
    case E::AskRoomList: return s == S::Idle ? S::WaitingForRoomList : s;
    // Idle leads here when no room number was typed, WaitingForRoomList when the list held nothing
    // to join. A join has no such shortcut: it needs the list first.
    case E::CreateRoom: return s == S::Idle || s == S::WaitingForRoomList ? S::Creating : s;
    case E::JoinRoom: return s == S::WaitingForRoomList ? S::Joining : s;
    case E::NoFit: return s == S::WaitingForRoomList ? S::Stuck : s;
    case E::JoinedPrivate: return s == S::Creating || s == S::Joining ? S::PrivateLobby : s;
    case E::JoinedOnline: return s == S::Creating || s == S::Joining ? S::OnlineLobby : s;
    case E::RoomRequestFailed: return s == S::Creating || s == S::Joining || s == S::WaitingForRoomList ? S::Stuck : s;
    case E::ChangeScene: return s == S::PrivateLobby || s == S::OnlineLobby ? S::Loading : s;
  }
  return s;
}

}  // namespace game
