// The pager lays out rows that arrive or leave after it is shown, as a fetched list does.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/progression/list_pager.h"

namespace game {
namespace {

class ListPagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* list = e.createObject("List");
    pager = list->addComponent<ListPager>();
    pager->container = &list->transform();
    pager->rowsPerPage = 3;
    pager->rowHeight = 100;
    pager->pageText = e.createObject("PageText")->addComponent<pc::Label>();
    e.frame(1 / 60.f);
  }
  void addRows(int n) {
    for (int i = 0; i < n; ++i) {
      auto* row = e.createObject("Row", pager->container);
      row->addComponent<pc::UiRect>();
      rows.push_back(row);
    }
  }
  int visibleRows() const {
    int n = 0;
    for (pc::Transform* r : pager->container->children()) n += r->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }

  pc::Engine e;
  ListPager* pager = nullptr;
  std::vector<pc::GameObject*> rows;
};

TEST_F(ListPagerTest, RowsThatArriveOrLeaveLaterAreLaidOutAtTheNextFrame) {
  EXPECT_EQ(pager->pageText->text, "1 / 1");
  addRows(7);
  e.frame(1 / 60.f);
  EXPECT_EQ(pager->pageText->text, "1 / 3");
  EXPECT_EQ(visibleRows(), 3);
  EXPECT_FLOAT_EQ(rows[2]->getComponent<pc::UiRect>()->anchoredPosition.y, -200);

  pager->onNext();
  pager->onNext();
  EXPECT_EQ(visibleRows(), 1) << "the last page holds the seventh row";

  // The list is rebuilt with fewer rows: the old ones go at the end of the frame.
  for (pc::GameObject* r : rows) e.destroy(r);
  rows.clear();
  addRows(2);
  e.frame(1 / 60.f);
  e.frame(1 / 60.f);
  EXPECT_EQ(pager->container->childCount(), 2);
  EXPECT_EQ(pager->page, 0) << "the page falls back to one that exists";
  EXPECT_EQ(pager->pageText->text, "1 / 1");
  EXPECT_EQ(visibleRows(), 2);
}

}  // namespace
}  // namespace game
