#pragma once
// The joke panel: each time it is shown, a joke drawn at random.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class Jokes final : public pc::Behaviour {
 public:
  struct jokes {
    std::string questions;
    std::string answers;
  };

  std::vector<jokes> jokesList;
  int index = 0;
  pc::Label* questionsText = nullptr;
  pc::Label* answersText = nullptr;

  Jokes() {
    exposeField("questionsText", questionsText);
    exposeField("answersText", answersText);
  }
  void onEnable() override;
  std::string typeName() const override { return "Jokes"; }
};

}  // namespace game
