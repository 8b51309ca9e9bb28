// The sign-in window keeps the typed name in memory only.
#include <gtest/gtest.h>

#include "lobby/AuthManager.h"
#include "lobby/LobbyManager.h"
#include "platform/core/Engine.h"
#include "platform/save/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "profile/PlayerData.h"
#include "profile/ProfileStore.h"
#include "profile/TempSaveDir.h"

using namespace kelvane;

namespace {

// Assembles a sign-in window by hand in an engine that saves to a temporary directory. SetUp wires
// the input, button and window into AuthManager and steps one frame; the test then types by
// writing to nickNameText and calls SignIn directly.
struct AuthManagerTest : ::testing::Test {
    TempSaveDir dir;
    std::unique_ptr<Engine> engine;
    AuthManager* auth = nullptr;
    void SetUp() override {
        RegisterLobbyComponents();
        EngineOptions o;
        o.saveDir = dir.path();
        engine = std::make_unique<Engine>(o);
        GameObject* root = engine->CreateGameObject("Auth");
        auth = root->AddComponent<AuthManager>();
        GameObject* input = engine->CreateGameObject("NickNameInput", &root->transform());
        auth->nickName = input->AddComponent<InputField>();
        // Starts with the placeholder text. Nothing here assigns nickNameText, so the manager has
        // to find this child itself.
        engine->CreateGameObject("nickname", &input->transform())->AddComponent<Text>()->text = "NickName";
        auth->signInButton = engine->CreateGameObject("SignIn", &root->transform())->AddComponent<Button>();
        auth->signInWindow = engine->CreateGameObject("Window", &root->transform());
        auth->savedNickName = "";
        // All wiring must be done before this step, because the first frame replaces the
        // placeholder with savedNickName, empty here.
        engine->Step(Engine::kHeadlessFrame);
    }
};

TEST_F(AuthManagerTest, SignInKeepsARealNameAndLocksTheButton) {
    ASSERT_NE(auth->nickNameText, nullptr);
    EXPECT_EQ(auth->nickNameText->text, "");  // shows the kept name on the first frame

    // An empty name and the untouched placeholder both count as no name. SignIn leaves the button
    // usable, so the same window can accept "Mina" afterwards.
    for (const char* ignored : {"", "NickName"}) {
        auth->nickNameText->text = ignored;
        auth->SignIn();
        EXPECT_FALSE(auth->IsSignInOnProgress) << ignored;
        EXPECT_TRUE(auth->signInButton->interactable) << ignored;
    }
    auth->nickNameText->text = "Mina";
    auth->SignIn();
    EXPECT_TRUE(auth->IsSignInOnProgress);
    EXPECT_FALSE(auth->signInButton->interactable);
    EXPECT_EQ(auth->savedNickName, "Mina");
    EXPECT_TRUE(engine->Get<SaveStoreModule>().store().Keys().empty());

    auth->DisableSignInWindow();
    EXPECT_FALSE(auth->signInWindow->activeSelf());
}

}  // namespace
