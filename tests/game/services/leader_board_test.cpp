/*
 * Drives the leaderboard component through sign-in, score posting, rank lookup and list building,
 * against a fake backend that works from in-memory tables. The fake notes a request when it is
 * made but posts the answer to the engine, so a test fills the tables, calls the component, runs
 * some frames and only then reads the call list, the log, the rank held by GameManager or the rows
 * under the list transforms. The last two tests build their own engines, for a game without a
 * backend and for the account password.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/scenes/shell_objects.h"
#include "game/services/backend_service.h"
#include "game/services/game_sparks_manager.h"
#include "game/services/leader_board.h"
#include "game/services/unavailable_backend.h"
#include "game/shell/game_manager.h"
#include "game/shell/settings.h"

namespace {

using namespace game;

// A backend that answers from tables and remembers what it was asked.
struct FakeBackend : BackendService {
  // Held by reference because answers are posted to its queue, so the engine must still be alive
  // whenever a request comes in.
  pc::Engine& e;
  std::set<std::string> known;    // registered user names this game can sign in to
  std::set<std::string> foreign;  // names registered by someone else: sign-in and registration fail
  std::vector<std::string> calls;
  std::vector<int> entryCounts;
  std::map<std::string, std::vector<BackendEntry>> boards;
  explicit FakeBackend(pc::Engine& en) : e(en) {}
  void onAvailable(std::function<void(bool)> fn) override {
    e.post([fn] { fn(true); });
  }
  void authenticateDevice(std::function<void(const BackendAuthAnswer&)> done) override {
    calls.push_back("device");
    e.post([done] { done({false, "", "device", ""}); });
  }
  void authenticate(const std::string& u, const std::string& p,
                    std::function<void(const BackendAuthAnswer&)> done) override {
    calls.push_back("login " + u);
    // A name that is not registered and an empty password both fail, and a failed login is what
    // leads the component on to registration.
    bool ok = known.count(u) && !p.empty();
    // The values are captured by copy because the callback runs in a later frame, when the
    // reference arguments may be gone.
    e.post([done, ok, u] { done({!ok, ok ? "" : "{\"DETAILS\":\"UNRECOGNISED\"}", u, ok ? u : ""}); });
  }
  void registerPlayer(const std::string& d, const std::string& u, const std::string&,
                      std::function<void(const BackendAuthAnswer&)> done) override {
    calls.push_back("register " + u);
    // The foreign check comes first so that a name owned by someone else never enters known. For a
    // name already in known, insert().second is false, so registering it again fails too.
    bool ok = !foreign.count(u) && known.insert(u).second;
    e.post([done, ok, d, u] { done({!ok, ok ? "" : "{\"USERNAME\":\"TAKEN\"}", d, ok ? u : ""}); });
  }
  void logEvent(const std::string& k, const std::map<std::string, std::string>& a,
                std::function<void(const BackendEventAnswer&)> done) override {
    // Records only the first attribute in key order, and needs at least one, since begin() is
    // dereferenced.
    calls.push_back("event " + k + " " + a.begin()->first + "=" + a.begin()->second);
    e.post([done] { done({false, ""}); });
  }
  void leaderboard(const std::string& code, int n, std::function<void(const BackendLeaderboardAnswer&)> done) override {
    calls.push_back("board " + code);
    entryCounts.push_back(n);
    // Copied at request time, so a board changed afterwards does not alter an answer already on
    // its way. A code with no table gives an empty list.
    auto entries = boards[code];
    if (static_cast<int>(entries.size()) > n) entries.resize(static_cast<size_t>(n));
    e.post([done, entries] { done({false, "", entries}); });
  }
};

struct LeaderBoardTest : ::testing::Test {
  pc::Engine e;
  // Must stay declared after e, which its initialiser uses.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(e);
  LeaderBoard* lb = nullptr;
  pc::Transform* single = nullptr;
  pc::Transform* multi = nullptr;

  void SetUp() override {
    e.log().setCapture(true);
    e.setService<BackendService>(backend);
    // The tests reach the parts of a row by index, so the creation order is fixed: number 0, name
    // 1, score 2, crowns 3, part4 4. The holder and its seven crowns start hidden, so one found
    // active was switched on by the component.
    e.registerTemplate("Row", [](pc::Engine& en) {
      auto* row = en.createObject("Row");
      for (const char* n : {"number", "name", "score"})
        en.createObject(n, &row->transform())->addComponent<pc::Label>();
      auto* holder = en.createObject("crowns", &row->transform());
      for (int i = 0; i < 7; ++i) en.createObject("crown" + std::to_string(i), &holder->transform())->setActive(false);
      holder->setActive(false);
      en.createObject("part4", &row->transform());
      return row;
    });
    // The fixture's pointers are filled in while the scene is built and stay null until
    // loadSceneNow has run.
    e.registerScene(0, "menu", [this](pc::Engine& en) {
      buildGameWideObjects(en);
      single = &en.createObject("singleList")->transform();
      multi = &en.createObject("multiList")->transform();
      auto* o = en.createObject("LeaderBoard");
      lb = o->addComponent<LeaderBoard>();
      lb->playerNameObject = pc::Prefab{"Row"};
      lb->playerScoreParentTransform = single;
      lb->playerScoreMultiplayerParent = multi;
    });
    e.loadSceneNow(0);
    // Has to follow the load, which creates the instance. The component signs in and looks up its
    // rank under this name.
    GameManager::instance->playerName = "Hen";
  }
  // Posted answers are delivered while frames run. A chain such as login, registration and score
  // post needs more of them than a single request.
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) e.frame(1 / 60.f);
  }
  int count(const std::string& call) {
    return static_cast<int>(std::count(backend->calls.begin(), backend->calls.end(), call));
  }
  // Ranks count up from 1 while scores count down: entry 3 is p3 with 1000 - 3 = 997. The key is a
  // parameter because the two boards keep their score under different attribute names.
  static std::vector<BackendEntry> entries(int n, const char* attr) {
    std::vector<BackendEntry> out;
    for (int i = 1; i <= n; ++i) out.push_back({"p" + std::to_string(i), i, {{attr, std::to_string(1000 - i)}}});
    return out;
  }
  // Only children 0 to 2 carry a Label; another index would dereference a null component.
  std::string label(pc::Transform* row, int child) {
    return row->getChild(child)->gameObject()->getComponent<pc::Label>()->text;
  }
};

// With known empty the login fails, registration succeeds and the stored win count of 4 is posted.
// The counts of exactly one would catch a second login or a repeated post.
TEST_F(LeaderBoardTest, NewNameRegistersAndPostsTheWinsOnce) {
  e.profile().setInt("gamesWinCount", 4);
  lb->AuthorizePlayerBttn();
  frames(3);
  EXPECT_EQ(count("login Hen"), 1);
  EXPECT_EQ(count("register Hen"), 1);
  EXPECT_EQ(count("event LEVEL_PROGRESS_MULTIPLAYER_EVENT PROGRESS_MULTIPLAYER=4"), 1);
  EXPECT_TRUE(e.log().contains("Error Authenticating Player... \n {\"DETAILS\":\"UNRECOGNISED\"}"));
  EXPECT_TRUE(e.log().contains("Player Registered \n User Name: Hen"));
  EXPECT_TRUE(e.log().contains("Score Posted Sucessfully Multiplayer..."));
}

TEST_F(LeaderBoardTest, KnownNameSignsInWithoutRegistering) {
  backend->known.insert("Hen");
  lb->AuthorizePlayerBttn();
  frames(3);
  EXPECT_EQ(count("register Hen"), 0);
  EXPECT_EQ(count("event LEVEL_PROGRESS_MULTIPLAYER_EVENT PROGRESS_MULTIPLAYER=0"), 1);
  EXPECT_TRUE(e.log().contains("Player Authenticated... \n User Name: Hen"));
}

// Entries passed before the match log -1: a and b give two, then Hen gives 3 and the search stops.
// Going on to c would make it three.
TEST_F(LeaderBoardTest, RankThreeIsFoundWithMinusOneOnTheWay) {
  backend->known.insert("Hen");
  backend->boards["LEVEL_PROGRESS"] = {{"a", 1, {}}, {"b", 2, {}}, {"Hen", 3, {}}, {"c", 4, {}}};
  lb->AuthorizePlayerBttn();  // signs in and fetches the rank
  frames();
  EXPECT_EQ(GameManager::instance->playerRank, 3);
  int minusOnes = 0;
  for (auto& l : e.log().captured()) minusOnes += l.text == "-1";
  EXPECT_EQ(minusOnes, 2);
  backend->boards["LEVEL_PROGRESS"] = {{"a", 1, {}}};
  lb->getRank();
  frames();
  EXPECT_EQ(GameManager::instance->playerRank, -1) << "not on the board";
  backend->boards["LEVEL_PROGRESS"] = {};
  lb->getRank();
  frames();
  EXPECT_EQ(GameManager::instance->playerRank, -1) << "no entries: the rank keeps its value";
}

// Login and registration both fail for a foreign name, so nobody is signed in, and the entry
// called Hen at rank 1 must not count as this player's.
TEST_F(LeaderBoardTest, SomeoneElsesAccountUnderTheSameNameLendsNoRank) {
  backend->foreign.insert("Hen");
  backend->boards["LEVEL_PROGRESS"] = {{"Hen", 1, {}}, {"b", 2, {}}};
  lb->AuthorizePlayerBttn();
  frames(4);
  EXPECT_EQ(count("register Hen"), 1);
  EXPECT_EQ(GameManager::instance->playerRank, 0) << "not signed in: no rank, not the other account's crown";
}

TEST_F(LeaderBoardTest, RankAnswerBeforeTheSignInWaitsForTheAccount) {
  // The rank answer comes first (the fetch goes out with the sign-in, answers in any order);
  // it is applied only once the sign-in names the account.
  backend->boards["LEVEL_PROGRESS"] = {{"a", 1, {}}, {"Hen", 2, {}}};
  // This answer arrives with nobody signed in, so the rank keeps its initial 0 although Hen is on
  // the board.
  lb->getRank();
  frames();
  EXPECT_EQ(GameManager::instance->playerRank, 0) << "no account signed in yet";
  backend->known.insert("Hen");
  lb->AuthorizePlayerBttn();
  frames(3);
  EXPECT_EQ(GameManager::instance->playerRank, 2);
}

TEST_F(LeaderBoardTest, ListShowsAtMost700RowsWithTheirCrownTiers) {
  backend->boards["LEVEL_PROGRESS"] = entries(750, "PROGRESS");
  lb->GetLeaderboard();
  frames();
  ASSERT_EQ(single->childCount(), 700);
  // The limit is part of the request itself, not just a cut made when the rows are built.
  EXPECT_EQ(backend->entryCounts.back(), 700);
  pc::Transform* row3 = single->getChild(2);
  EXPECT_EQ(label(row3, 0), "3");
  EXPECT_EQ(label(row3, 1), "p3");
  EXPECT_EQ(label(row3, 2), "997");
  EXPECT_TRUE(row3->getChild(3)->gameObject()->activeSelf());
  EXPECT_TRUE(row3->getChild(3)->getChild(2)->gameObject()->activeSelf());
  // Row r is child r - 1. These rows all show the last crown, crown6, whereas row 3 above shows
  // crown2; 700 is also the last row the list can hold.
  for (int r : {101, 500, 700}) {
    pc::Transform* holder = single->getChild(r - 1)->getChild(3);
    EXPECT_TRUE(holder->gameObject()->activeSelf());
    EXPECT_TRUE(holder->getChild(6)->gameObject()->activeSelf()) << "row " << r;
  }
}

// Rank lookups read the same board as the list, so this guards against the answer being drawn: the
// five old rows go and no new ones come.
TEST_F(LeaderBoardTest, RankFetchClearsTheListAndAddsNone) {
  backend->boards["LEVEL_PROGRESS"] = entries(5, "PROGRESS");
  lb->GetLeaderboard();
  frames();
  ASSERT_EQ(single->childCount(), 5);
  lb->getRank();
  frames();
  EXPECT_EQ(single->childCount(), 0);
}

TEST_F(LeaderBoardTest, MultiplayerRowsHidePartFourAndSkipEmptyNames) {
  // The middle entry loses its name, so p1 and p3 remain. p3 has rank 3 but is shown as number 2.
  auto list = entries(3, "PROGRESS_MULTIPLAYER");
  list[1].userName = "";
  backend->boards["LEVEL_PROGRESS_MULTIPLAYER"] = list;
  lb->GetLeaderboardMultiplayer();
  frames();
  ASSERT_EQ(multi->childCount(), 2);
  EXPECT_EQ(label(multi->getChild(1), 0), "2") << "the row number counts the rows shown";
  EXPECT_EQ(label(multi->getChild(1), 1), "p3");
  EXPECT_FALSE(multi->getChild(0)->getChild(4)->gameObject()->activeSelf());
  EXPECT_FALSE(multi->getChild(0)->getChild(3)->gameObject()->activeSelf());
}

// This engine is given no backend, so the requests end in their error branches. The component also
// has no row prefab or list parents here, and a failed fetch must manage without them.
TEST(LeaderBoardUnavailableTest, EverythingIsLoggedAndNothingBreaks) {
  pc::Engine e;
  e.log().setCapture(true);
  e.registerScene(0, "menu", [](pc::Engine& en) {
    buildGameWideObjects(en);
    en.createObject("GameSparksManager")->addComponent<GameSparksManager>();
    en.createObject("LeaderBoard")->addComponent<LeaderBoard>();
  });
  e.loadSceneNow(0);
  LeaderBoard::instance->AuthorizePlayerBttn();
  LeaderBoard::instance->PostScoreBttn();
  LeaderBoard::instance->GetLeaderboard();
  // The failures are logged as frames run, and the registration error comes only after the login
  // has failed, hence several frames.
  for (int i = 0; i < 4; ++i) e.frame(1 / 60.f);
  for (const char* line :
       {"Error Authenticating Device...", "Error Authenticating Player...", "Registering Player...",
        "Error Registering Player...", "Error Posting Score...", "Error Retrieving Leaderboard Data..."})
    EXPECT_TRUE(e.log().contains(line)) << line;
  EXPECT_EQ(GameManager::instance->playerRank, 0);
}

// Two engines stand for two installations. Asking the same one twice must give the same password,
// or a player could not sign in again to an account registered earlier.
TEST(AccountPasswordTest, EachInstallationMakesItsOwnSecretOnceAndASettingWins) {
  pc::Engine a, b;
  std::string first = accountPassword(a);
  EXPECT_GE(first.size(), 32u);
  EXPECT_EQ(accountPassword(a), first);
  EXPECT_NE(accountPassword(b), first);
  // Set after a password has already been made for this engine, to show that the setting overrides
  // the kept one.
  ASSERT_TRUE(game::settings(a).set(game::setting::accountPassword, std::string("123")).ok());
  EXPECT_EQ(accountPassword(a), "123");
}

}  // namespace
