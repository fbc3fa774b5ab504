#pragma once
// What the online race takes from the game-wide online session: the room client and the
// players who were in the room when the master started the match.
#include "engine/engine.h"
#include "game/online/match_protocol.h"
#include "game/online/online_session.h"
#include "net/client.h"

namespace game {

// The room client, or null when online play was never set up in this process.
inline pc::net::Client* mpClient(pc::Engine& e) {
  OnlineSession* s = existingOnlineSession(e);
  return s ? &s->client() : nullptr;
}

// The match as the lobby handed it over, or null when no match was started through the lobby
// (the race then takes the room's players as they are when it starts).
inline const match::MatchStart* mpMatchStart(pc::Engine& e) {
  OnlineSession* s = existingOnlineSession(e);
  return s && s->matchStart.started ? &s->matchStart : nullptr;
}

// The clock the client is serviced with (its placement stream and smoothing run on it).
inline double mpNow(pc::Engine& e) { return e.time().unscaledTime(); }

}  // namespace game
