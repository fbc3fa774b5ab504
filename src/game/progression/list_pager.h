#pragma once
// Lays a container's rows out as pages of a fixed number of rows, one page shown at a time,
// with previous and next buttons; rows added later (a fetched list) are laid out as they come.
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class ListPager final : public pc::Behaviour {
 public:
  pc::Transform* container = nullptr;
  int rowsPerPage = 7;
  float rowHeight = 110;
  float top = 0;  // y of the first row's centre below the container's top
  int page = 0;
  pc::Button* previousButton = nullptr;
  pc::Button* nextButton = nullptr;
  pc::Label* pageText = nullptr;

  void onPrevious();
  void onNext();
  int pageCount() const;
  // Places and shows the rows of the current page.
  void layout();

  void onEnable() override;
  // Lays out again only when rows came or went since the last layout.
  void lateUpdate() override;
  std::string typeName() const override { return "ListPager"; }

 private:
  int laidOutRows_ = -1;  // the container's child count at the last layout
};

}  // namespace game
