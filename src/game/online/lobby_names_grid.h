#pragma once
// Lays the online lobby's name rows out in columns that fill the screen, top to bottom then
// left to right, for portrait phones and landscape screens alike (a hundred rows fit either).
#include "engine/object.h"

namespace game {

class LobbyNamesGrid final : public pc::Behaviour {
 public:
  pc::Vec2 referenceResolution{1080, 1920};  // the canvas's
  float topInset = 330;                      // reference units kept free above the grid
  float bottomInset = 230;                   // and below it
  float sideInset = 40;
  float cellWidth = 250;
  float maxCellHeight = 56;

  void lateUpdate() override;
  std::string typeName() const override { return "LobbyNamesGrid"; }

 private:
  int laidOut_ = -1, width_ = 0, height_ = 0;  // what the last layout was for
};

}  // namespace game
