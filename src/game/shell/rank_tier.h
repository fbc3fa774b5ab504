#pragma once
// The crown that shows a leaderboard rank: 1 -> 0, 2 -> 1, 3 -> 2, 4..10 -> 3, 11..25 -> 4,
// 26..100 -> 5, 101..1000 -> 6; any other rank (0, -1, above 1000) has none (-1).

namespace game {

constexpr int rankCrownIndex(int rank) {
  if (rank == 1) return 0;
  if (rank == 2) return 1;
  if (rank == 3) return 2;
  if (rank >= 4 && rank <= 10) return 3;
  if (rank >= 11 && rank <= 25) return 4;
  if (rank >= 26 && rank <= 100) return 5;
  if (rank >= 101 && rank <= 1000) return 6;
  return -1;
}

}  // namespace game
