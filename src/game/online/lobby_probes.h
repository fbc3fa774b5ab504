#pragma once
// Script probes of online play: `online.state` (offline, connecting, connected, inRoom,
// failed), `online.lobby` (the lobby flow's state), `online.room` (the room's name),
// `online.players` (nick names by actor number, comma-separated), `online.playerCount`,
// `online.master` (true/false), `online.actor`, `lobby.rows` (the online lobby's rows,
// "1. Name|2. Name|…"), `lobby.rowCount`, `lobby.bots` (the bot count from the master's seed),
// `lobby.complete` (every player and bot row is listed), `lobby.roomNumber` and `lobby.countdown` (the labels),
// `lobby.startEnabled` (the friends lobby's start button), `lobby.standing` (the characters on
// the mats, "LobbyCharacter3@-0.9" each), `lobby.characters` (each entry's
// character in the friends lobby, comma-separated).
#include "engine/engine.h"

namespace game {

void registerLobbyProbes(pc::Engine& engine);

}  // namespace game
