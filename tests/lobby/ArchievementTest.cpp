// Achievement rows: each row checks itself on activation from the profile's flags and counters.
#include "lobby/Archievement.h"
#include "lobby/LobbySceneFixture.h"
#include "platform/ui/Image.h"

using namespace kelvane;
using kelvane::testing::LobbyEngineFixture;

namespace {

// Builds an achievements window by hand and reads back which rows have checked themselves. A test
// sets up the profile through StartLobby, calls BuildWindow once, then Open, which makes the rows
// compare the profile with their goal, and finally Checked. The numbers Checked returns are
// positions in the flags array of BuildWindow.
struct ArchievementTest : LobbyEngineFixture {
    GameObject* window = nullptr;
    std::vector<Archievement*> rows;

    // The fourteen rows, one per goal flag, in an inactive window.
    void BuildWindow() {
        window = engine->CreateGameObject("Achievements");
        // Switched off before any row is added, so that no row runs its activation check before
        // its goal flag is set below.
        window->SetActive(false);
        for (int i = 0; i < 14; ++i) {
            GameObject* row = engine->CreateGameObject("Row" + std::to_string(i), &window->transform());
            // A grey start colour, so a test can tell a row that was left alone from one turned
            // green.
            row->AddComponent<Image>()->color = Color{0.3f, 0.3f, 0.3f, 1};
            engine->CreateGameObject("Label", &row->transform());
            engine->CreateGameObject("Check", &row->transform())->SetActive(false);
            rows.push_back(row->AddComponent<Archievement>());
        }
        // Pointers to the goal members, one per row. The order fixes the indices the tests expect:
        // 0 is firstWin, 4 to 6 are the tile goals and 13 is completeSecond. Moving an entry
        // changes the expected lists.
        bool Archievement::*flags[] = {
            &Archievement::firstWin,       &Archievement::firstLose,     &Archievement::firstShare,
            &Archievement::addFriend,      &Archievement::getGround100,  &Archievement::getGround1000,
            &Archievement::getGround10000, &Archievement::win10,         &Archievement::win100,
            &Archievement::lose10,         &Archievement::lose100,       &Archievement::kill100Enemy,
            &Archievement::complete,       &Archievement::completeSecond};
        for (int i = 0; i < 14; ++i) rows[size_t(i)]->*flags[i] = true;
    }
    void Open() {
        // Switching off first makes every call a real activation, even when the window is already
        // open.
        window->SetActive(false);
        window->SetActive(true);
    }
    std::vector<int> Checked() {
        std::vector<int> out;
        for (int i = 0; i < 14; ++i) {
            Archievement* r = rows[size_t(i)];
            // A row shows success in two ways, the check mark and the green image, and both must
            // agree. Missing references count as unchecked.
            const bool check = r->checkImage && r->checkImage->activeSelf();
            const bool green = r->image && r->image->color == Color{0, 1, 0, 1};
            EXPECT_EQ(check, green) << "row " << i;
            if (check) out.push_back(i);
        }
        return out;
    }
};

TEST_F(ArchievementTest, AFreshProfileChecksNoRow) {
    StartLobby();
    BuildWindow();
    Open();
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(rows[0]->image->color, (Color{0.3f, 0.3f, 0.3f, 1}));
}

TEST_F(ArchievementTest, TenTilesShortOfTenThousandChecksTheSmallerTileGoalsOnly) {
    StartLobby({{"getGroundCount", 9990}});
    BuildWindow();
    Open();
    // 9990 passes 100 and 1000 but not 10000, so row 6 stays out.
    EXPECT_EQ(Checked(), (std::vector<int>{4, 5}));
}

TEST_F(ArchievementTest, EveryGoalChecksItsOwnRowAndNothingIsCleared) {
    StartLobby({{"winCount", 2},
                {"firstLose", true},
                {"addFriend", true},
                {"getTenWinBonus", true},
                {"hundredWin", true},
                {"tenLose", true},
                {"hundrenLose", true},
                {"complete", true},
                {"completeSecond", true},
                {"kill100Enemy", true}});
    BuildWindow();
    Open();
    // Row 2 is absent because nothing has been shared yet, and rows 4 to 6 because no tile count
    // was given.
    EXPECT_EQ(Checked(), (std::vector<int>{0, 1, 3, 7, 8, 9, 10, 11, 12, 13}));
    // The first share shows on the next opening; a goal lost meanwhile keeps its check.
    Run([&] { View().lobby()->ShareURL(); });
    Profile().winCount = 0;
    Open();
    EXPECT_EQ(Checked(), (std::vector<int>{0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13}));
}

}  // namespace
