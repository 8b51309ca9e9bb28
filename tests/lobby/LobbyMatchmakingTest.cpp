// The lobby with several clients on one room service: connecting, random and private rooms,
// the waiting window, teams, the stage start for every member, leaving, the tutorial room,
// disconnects, the back key, friends and sharing.
#include <algorithm>
#include <cctype>
#include <set>

#include "lobby/ConnectionWatch.h"
#include "lobby/LobbySceneFixture.h"
#include "lobby/SceneSync.h"
#include "platform/audio/AudioSource.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/net/LocalHub.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/NativeAlert.h"
#include "support/TestCluster.h"

using namespace kelvane;
using kelvane::testing::LobbyView;
using kelvane::testing::TestCluster;

namespace {

// A missing key and a value of another type both give the fallback. The default of -99 lies
// outside the 0 and 1 the tests compare with, so an unset team cannot pass as team 0.
int IntProp(const net::PlayerInfo& p, const std::string& key, int fallback = -99) {
    auto it = p.properties.find(key);
    if (it == p.properties.end()) return fallback;
    auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

// Absent and wrongly typed values give different markers, so a failed comparison tells which it
// was. Using get_if instead of get means an integer under the key is reported and not thrown.
std::string StrProp(const net::PlayerInfo& p, const std::string& key) {
    auto it = p.properties.find(key);
    if (it == p.properties.end()) return "<none>";
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : "<not a string>";
}

// The cluster is made by Start or by the test itself, because the number of clients differs from
// test to test. Members are destroyed in reverse order, so the engines go before the folder object
// whose path they were given.
struct LobbyMatchmakingTest : ::testing::Test {
    TempSaveDir data;
    std::unique_ptr<TestCluster> cluster;

    // The scene file names its components by type string, so the types have to be registered
    // before a test loads the lobby.
    void SetUp() override {
        kelvane::testing::RegisterLobbyTestComponents();
        kelvane::testing::WriteLobbyTestData(data.path());
    }

    // n clients, each with a saved profile ("id00i", "nick i") and the lobby scene loaded; steps
    // until every lobby is connected and in the service's lobby.
    void Start(int n, nlohmann::json profile = {}, int lobbies = -1) {
        // A negative count means every client gets a lobby. A smaller one leaves the later clients
        // with no profile, scene or connection, so that a test can connect them by hand under an
        // id of its choice.
        if (lobbies < 0) lobbies = n;
        cluster = std::make_unique<TestCluster>(n, 7, data.path());
        for (int i = 0; i < lobbies; ++i) {
            Engine& e = cluster->engine(i);
            // The profile is saved before the scene loads, since the lobby connects with the saved
            // id and nickname. The extra fields are the same for all clients; only the id and
            // nickname carry the index, so client 2 is "id002" and "nick 2".
            kelvane::testing::SaveProfile(e, "id00" + std::to_string(i), "nick " + std::to_string(i), profile);
            ASSERT_TRUE(e.scenes().LoadSceneNow("SelectCharacter"));
        }
        // A fatal assertion in a helper returns from that helper only. If the wait fails here, the
        // calling test is marked as failed but still goes on with its next line.
        ASSERT_TRUE(cluster->StepUntil([&] {
            for (int i = 0; i < lobbies; ++i)
                if (!cluster->client(i).InLobby()) return false;
            return true;
        }));
        // The wait ends on network state alone; two more frames let the scene catch up before a
        // test reads its labels and buttons.
        cluster->StepFrames(2);
    }
    LobbyView View(int i) { return LobbyView{cluster->engine(i)}; }
    // Dereferences the lookup without a check, so it may be called only while client i has the
    // lobby scene loaded, not from inside a stage.
    LobbyManager& Lobby(int i) { return *View(i).lobby(); }
    // Several engines live in one process, so a call on a client's lobby goes through the Run of
    // the engine that owns it.
    void Run(int i, const std::function<void()>& fn) { cluster->engine(i).Run(fn); }

    // Client i presses join and waits until it sits in a room.
    void Join(int i) {
        // Connect only starts the join; the room is reached while the cluster steps. The helper
        // stops on the first step that finds the client in a room, so checks placed right after it
        // see the lobby with no extra frames.
        Run(i, [&] { Lobby(i).Connect(); });
        ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(i).InRoom(); })) << "client " << i;
    }
    // rfind with position 0 matches only at the start of the name, so "Level" accepts "Level1" and
    // "Level13" alike. Only the first n clients are looked at; later ones may be in any scene.
    bool AllInScene(int n, const std::string& prefix) {
        for (int i = 0; i < n; ++i)
            if (cluster->engine(i).scenes().activeName().rfind(prefix, 0) != 0) return false;
        return true;
    }
};

TEST_F(LobbyMatchmakingTest, ConnectingUsesTheProfileAndEnablesJoin) {
    Start(1);
    LobbyView v = View(0);
    EXPECT_EQ(cluster->client(0).UserId(), "id000");
    EXPECT_EQ(cluster->client(0).Nickname(), "nick 0");
    EXPECT_TRUE(v.Interactable("UI/Join"));
    EXPECT_EQ(v.Label("UI/Connecting"), "");
    EXPECT_EQ(
        StrProp(cluster->client(0).Players().empty() ? net::PlayerInfo{} : cluster->client(0).Players()[0], "nickName"),
        "<none>");  // not in a room yet: the property waits for the join
    // The nickname is already held on the client's side. Both at and get throw if it is missing or
    // not a string, which fails the test too.
    EXPECT_EQ(std::get<std::string>(cluster->client(0).LocalPlayerProperties().at("nickName")), "nick 0");
}

TEST_F(LobbyMatchmakingTest, TheFirstJoinCreatesARoomAndTheSecondFindsIt) {
    Start(2);
    Join(0);
    LobbyView a = View(0);
    EXPECT_EQ(a.Label("UI/Info"), "방에 접속했습니다.");
    EXPECT_TRUE(a.Showing("UI/Wait"));
    EXPECT_FALSE(a.Interactable("UI/Join"));
    EXPECT_TRUE(cluster->client(0).RoomVisible());
    EXPECT_EQ(cluster->client(0).RoomSettings().maxPlayers, 6);
    EXPECT_TRUE(cluster->client(0).RoomSettings().publishUserIds);
    // The join stored the selected entry (Mage, position 1) with the profile's nickname.
    EXPECT_EQ(a.profile()->characterIndex, 1);
    EXPECT_EQ(a.profile()->characterLevel, 1);
    EXPECT_EQ(a.profile()->nickName, "nick 0");

    Join(1);
    // Client 1 gave no room name, so equal names show that its random join found the room client 0
    // had made.
    EXPECT_EQ(cluster->client(1).RoomName(), cluster->client(0).RoomName());
    cluster->StepSeconds(1.1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(View(i).Label("UI/Wait/Count"), "2") << i;
        EXPECT_EQ(View(i).Label("UI/Names"), "nick 0, nick 1") << i;
    }
    // Start is enabled only for client 0, which made the room and is its master.
    EXPECT_TRUE(View(0).Interactable("UI/Start"));
    EXPECT_FALSE(View(1).Interactable("UI/Start"));
    // A public room hides the turn-to-public button.
    EXPECT_FALSE(View(0).Showing("UI/Wait/Public"));
}

TEST_F(LobbyMatchmakingTest, TwoPlayersGetTeamsOneAndZeroAndLoadTheSameRandomStage) {
    Start(2);
    Join(0);
    Join(1);
    cluster->StepSeconds(0.6);
    Run(0, [&] { Lobby(0).LoadLevel(); });
    // Both flags are read with no step after LoadLevel, so the room has to be closed and hidden
    // within the call itself. A later change would leave time for someone to join a match that is
    // already loading.
    EXPECT_FALSE(cluster->client(0).RoomOpen());
    EXPECT_FALSE(cluster->client(0).RoomVisible());
    ASSERT_TRUE(cluster->StepUntil([&] { return AllInScene(2, "Level"); }));
    // The stage for two players is drawn at random, so equal names show that one draw reached both
    // clients and that they did not each make their own.
    EXPECT_EQ(cluster->engine(0).scenes().activeName(), cluster->engine(1).scenes().activeName());
    cluster->StepFrames(3);
    for (int i = 0; i < 2; ++i) {
        // The list is read from each client's own copy, so the loop also checks that the
        // properties travelled to the other side.
        auto players = cluster->client(i).Players();
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(IntProp(players[0], "team"), 1) << "seen by " << i;
        EXPECT_EQ(IntProp(players[1], "team"), 0) << "seen by " << i;
        EXPECT_EQ(IntProp(players[0], "vs"), 1);
        EXPECT_EQ(IntProp(players[1], "vs"), 1);
        EXPECT_EQ(StrProp(players[1], "teamName"), "<none>");  // named teams only from three players
    }
    // The whole list is compared, so a second PlayGame or any other event from client 0 fails the
    // test as well.
    EXPECT_EQ(View(0).AnalyticsEvents(), std::vector<std::string>{"PlayGame"});
}

TEST_F(LobbyMatchmakingTest, ASinglePlayerPlaysTheProfilesNextStageAlone) {
    Start(1, {{"lastStage", 4}});
    Join(0);
    Run(0, [&] { Lobby(0).LoadLevel(); });
    ASSERT_TRUE(cluster->StepUntil([&] { return AllInScene(1, "Level"); }));
    // A lone player gets the stage after the saved one: lastStage 4 gives "Level5". There is no
    // opponent, so vs stays 0 while the team is still 1.
    EXPECT_EQ(cluster->engine(0).scenes().activeName(), "Level5");
    const auto me = cluster->client(0).Players().at(0);
    EXPECT_EQ(IntProp(me, "team"), 1);
    EXPECT_EQ(IntProp(me, "vs"), 0);
}

TEST_F(LobbyMatchmakingTest, TheSixthPlayerStartsTheStageWithoutAPressAndTeamsSplitInHalves) {
    Start(6);
    for (int i = 0; i < 5; ++i) Join(i);
    cluster->StepSeconds(1.0);
    // Five members and a second of waiting must not start anything, which shows that the load
    // further down comes from the sixth join and not from time passing. Client 5 has not joined
    // yet, so only five are checked.
    EXPECT_TRUE(AllInScene(5, "SelectCharacter"));
    Join(5);
    // Nobody calls LoadLevel here; filling the room to its maximum of 6 has to start the stage.
    ASSERT_TRUE(cluster->StepUntil([&] { return AllInScene(6, "Level"); }, 5));
    std::set<std::string> stages;
    for (int i = 0; i < 6; ++i) stages.insert(cluster->engine(i).scenes().activeName());
    EXPECT_EQ(stages.size(), 1u);
    cluster->StepFrames(3);
    // Client 3 is neither the master nor the last to join, so its copy shows what an ordinary
    // member receives. The list is in join order, which is why index k belongs to "nick k".
    const auto players = cluster->client(3).Players();
    ASSERT_EQ(players.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(IntProp(players[k], "team"), k < 3 ? 1 : 0) << k;
        EXPECT_EQ(IntProp(players[k], "vs"), 1) << k;
        EXPECT_EQ(StrProp(players[k], "teamName"), k < 3 ? "red" : "Blue") << k;
        EXPECT_EQ(StrProp(players[k], "nickName"), "nick " + std::to_string(k)) << k;
    }
}

TEST_F(LobbyMatchmakingTest, TeamTableForOneToSixMembers) {
    // Row n - 1 holds the teams for n members. The first half, rounded down, is team 1 and the
    // rest team 0: 5 members give 5 / 2 = 2, so two ones and three zeros. One member would give 0
    // by that rule but still gets team 1.
    const std::vector<std::vector<int>> teams = {{1},          {1, 0},          {1, 0, 0},
                                                 {1, 1, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
    for (int n = 1; n <= 6; ++n) {
        auto slots = LobbyManager::AssignTeams(n);
        // This has to be fatal, because the loop below indexes slots up to n - 1.
        ASSERT_EQ(int(slots.size()), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(slots[k].team, teams[n - 1][k]) << n << " players, member " << k;
            EXPECT_EQ(slots[k].vs, n == 1 ? 0 : 1) << n;
            EXPECT_EQ(slots[k].named, n >= 3) << n;
        }
    }
    // The sheet the master publishes survives its text form, and junk rows are dropped.
    std::vector<SceneSync::Assignment> sheet = {{1, 1, 1}, {2, 0, 1}, {17, 0, 1}};
    auto back = SceneSync::DecodeSheet(SceneSync::EncodeSheet(sheet));
    ASSERT_EQ(back.size(), 3u);
    // Actor 17 has two digits, so this row also shows that numbers longer than one digit come
    // through the text form whole.
    EXPECT_EQ(back[2].actor, 17u);
    EXPECT_EQ(back[1].team, 0);
    // With fields read as actor, team and vs, the rows fail in turn for a non-numeric actor, a
    // team of 2, a missing field, a field too many and a negative actor; the trailing commas add
    // empty rows. Nothing is left, and nothing throws.
    EXPECT_TRUE(SceneSync::DecodeSheet("x:1:1,3:2:1,4:1,5:1:0:9,-1:0:0,,").empty());
}

TEST_F(LobbyMatchmakingTest, StageChoice) {
    Random r(3);
    // Alone, the stage is the last one plus one, held at 13. A last stage of 0 gives "Level1", 12
    // gives "Level13", and 40 would be 41 but is cut to "Level13".
    EXPECT_EQ(LobbyManager::ChooseStage(1, 0, r), "Level1");
    EXPECT_EQ(LobbyManager::ChooseStage(1, 4, r), "Level5");
    EXPECT_EQ(LobbyManager::ChooseStage(1, 12, r), "Level13");
    EXPECT_EQ(LobbyManager::ChooseStage(1, 40, r), "Level13");  // a damaged value still names a stage
    std::set<std::string> seen;
    // With three players the last stage of 4 is ignored and the draw covers all stages. 400 draws
    // over 13 stages average about 30 for each, so a miss is very unlikely, and the fixed seed
    // makes the result the same on every run.
    for (int i = 0; i < 400; ++i) seen.insert(LobbyManager::ChooseStage(3, 4, r));
    EXPECT_EQ(seen.size(), 13u);
    // The first and last names are checked on their own, because 13 distinct names alone would not
    // show that the range starts at 1 and ends at 13.
    EXPECT_TRUE(seen.count("Level1") && seen.count("Level13"));
}

TEST_F(LobbyMatchmakingTest, LeavingAsMasterOfThreePassesTheRoleToTheNextMember) {
    Start(3);
    for (int i = 0; i < 3; ++i) Join(i);
    cluster->StepSeconds(0.6);
    // The actor number is noted before the master leaves, since client 0 has no room list to read
    // it from afterwards.
    const uint32_t second = cluster->client(0).Players().at(1).actor;
    ASSERT_TRUE(cluster->client(0).IsMasterClient());
    Run(0, [&] { Lobby(0).LeaveRoom(); });
    // Leaving takes effect for the leaver within the call. The others learn of it only through the
    // service, which is why the next check on them steps the cluster first.
    EXPECT_FALSE(cluster->client(0).InRoom());
    EXPECT_FALSE(View(0).Showing("UI/Wait"));
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(2).PlayerCount() == 2; }));
    EXPECT_EQ(cluster->client(1).MasterActor(), second);
    EXPECT_EQ(cluster->client(2).MasterActor(), second);
    cluster->StepSeconds(0.6);
    EXPECT_TRUE(View(1).Interactable("UI/Start"));
    // The leaver is back on the service, can join again and sees the room count afresh.
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(0).InLobby() && View(0).Interactable("UI/Join"); }));
    Join(0);
    cluster->StepSeconds(0.6);
    // Two members stayed behind, so a count of 3 also shows that the leaver's random join led back
    // to the same room.
    EXPECT_EQ(View(0).Label("UI/Wait/Count"), "3");
}

TEST_F(LobbyMatchmakingTest, APrivateRoomIsHiddenUntilTurnedPublic) {
    Start(3);
    Run(0, [&] { Lobby(0).ConnectPrivateRoom("id000"); });
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(0).InRoom(); }));
    // The id passed in becomes the room's name, which is how a friend can reach the room without
    // finding it in a search.
    EXPECT_EQ(cluster->client(0).RoomName(), "id000");
    EXPECT_FALSE(cluster->client(0).RoomVisible());
    EXPECT_TRUE(View(0).Showing("UI/Wait/Public"));
    EXPECT_FALSE(Lobby(0).IsPublicRoom());
    // A random join does not find the hidden room; the invited friend does.
    Join(1);
    EXPECT_NE(cluster->client(1).RoomName(), "id000");
    // Owner and friend make the same call with the same id: the first one creates the room, and a
    // later one enters it because the name exists.
    Run(2, [&] { Lobby(2).ConnectPrivateRoom("id000"); });
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(2).InRoom(); }));
    EXPECT_EQ(cluster->client(2).RoomName(), "id000");
    Run(0, [&] { Lobby(0).TurnToPublicRoom(); });
    EXPECT_TRUE(Lobby(0).IsPublicRoom());
}

TEST_F(LobbyMatchmakingTest, TheTutorialIsAClosedRoomOfOneThatLoadsTheTutorial) {
    Start(2);
    Join(0);  // a public room with space is waiting
    // An open room with free seats is waiting on purpose: the tutorial must not fall into it as a
    // random join would.
    Run(1, [&] { Lobby(1).GoToTutorial(); });
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->engine(1).scenes().activeName() == "Tutorial"; }));
    net::NetworkClient& c = cluster->client(1);
    EXPECT_NE(c.RoomName(), cluster->client(0).RoomName());
    EXPECT_EQ(c.RoomSettings().maxPlayers, 1);
    EXPECT_FALSE(c.RoomOpen());
    // The tutorial gives team 0, unlike a stage played alone, where the single member is on team
    // 1.
    EXPECT_EQ(IntProp(c.Players().at(0), "team"), 0);
    EXPECT_EQ(StrProp(c.Players().at(0), "nickName"), "nick 1");
    EXPECT_EQ(cluster->engine(0).scenes().activeName(), "SelectCharacter");
}

TEST_F(LobbyMatchmakingTest, ADisconnectShowsItsCauseAndReconnects) {
    Start(1);
    // Cutting the link is an ability of the local transport only, so the base pointer is cast
    // down; any other transport gives null and ends the test here.
    auto* transport = dynamic_cast<net::LocalTransport*>(cluster->client(0).Transport());
    ASSERT_NE(transport, nullptr);
    transport->ForceDisconnect();
    // The drop is noticed while stepping. The label has to be read as soon as the button goes off,
    // because the text does not outlast the lobby's own reconnect.
    ASSERT_TRUE(cluster->StepUntil([&] { return !View(0).Interactable("UI/Join"); }, 2));
    EXPECT_EQ(View(0).Label("UI/Info"), "마스터 서버 접속에 실패하였습니다. - ConnectionLost");
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(0).InLobby(); }));
    EXPECT_TRUE(View(0).Interactable("UI/Join"));
    Join(0);
}

TEST_F(LobbyMatchmakingTest, AnIdAnotherPlayerHoldsIsDrawnAgainAndSaved) {
    // Client 1 binds "id000" first; client 0's new profile drew the same id.
    cluster = std::make_unique<TestCluster>(2, 7, data.path());
    // Start would give each client an id of its own, so this test builds the cluster by hand.
    // Client 1 must be fully connected before the lobby loads, or the id would still be free when
    // client 0 asks for it.
    ASSERT_TRUE(cluster->net(1).Connect("id000", "Other"));
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(1).IsConnected(); }));
    Engine& e = cluster->engine(0);
    kelvane::testing::SaveProfile(e, "id000", "nick 0", {});
    ASSERT_TRUE(e.scenes().LoadSceneNow("SelectCharacter"));
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(0).InLobby(); }));
    const std::string id = cluster->client(0).UserId();
    EXPECT_NE(id, "id000");
    ASSERT_EQ(id.size(), 5u);
    // The parameter is unsigned char because isalnum is undefined for negative values, which a
    // plain char can hold.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c); }));
    // The new id has to reach the live profile and the save file as well as the connection; if
    // only the connection had it, the next start would come up with the taken id again.
    EXPECT_EQ(View(0).profile()->guid, id);
    auto saved = e.Get<SaveStoreModule>().store().LoadRaw("data");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["guid"], id);
    EXPECT_TRUE(cluster->client(1).IsConnected());
    EXPECT_TRUE(e.Get<NetworkRuntime>().HasBound(id));
    EXPECT_FALSE(e.Get<NetworkRuntime>().HasBound("id000"));
}

TEST_F(LobbyMatchmakingTest, JoinWhileDisconnectedDoesNothing) {
    Start(1);
    cluster->client(0).Disconnect();
    // No step runs between the disconnect and the press, so the lobby has no chance to reconnect
    // in between and the press really meets a closed connection.
    Run(0, [&] { Lobby(0).Connect(); });
    const auto effects = View(0).Effects();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "beep"), 0);
    EXPECT_FALSE(cluster->client(0).InRoom());
}

TEST_F(LobbyMatchmakingTest, TheBackKeyClosesTheFirstOpenListedWindowOnly) {
    Start(1);
    LobbyView v = View(0);
    Input& input = cluster->engine(0).Get<Input>();
    // One press and one frame, so each call can close or open at most what a single key press may.
    auto escape = [&] {
        input.FeedKeyPress("Escape");
        cluster->Step();
    };
    v.Find("UI/Ranking")->SetActive(true);
    v.Find("UI/Options")->SetActive(true);
    // Both windows are open, and the scene's needDisable list names Ranking before Options. The
    // list order decides, so Ranking closes first and Options waits for the next press.
    escape();
    EXPECT_FALSE(v.Showing("UI/Ranking"));
    EXPECT_TRUE(v.Showing("UI/Options"));
    escape();
    EXPECT_FALSE(v.Showing("UI/Options"));
    // Nothing listed is open and no room: the options window opens.
    escape();
    EXPECT_TRUE(v.Showing("UI/Options"));
    escape();
    // In a room: the back key leaves it and the lobby music plays.
    Join(0);
    escape();
    EXPECT_FALSE(cluster->client(0).InRoom());
    EXPECT_FALSE(v.Showing("UI/Wait"));
    // Options staying closed shows that leaving the room took the place of opening that window,
    // which is what the same key did outside a room.
    EXPECT_FALSE(v.Showing("UI/Options"));
    auto* audio = cluster->engine(0).FindObjectOfType<AudioManager>();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(audio->sound, nullptr);
    EXPECT_EQ(audio->sound->clip, "Lobby");
}

TEST_F(LobbyMatchmakingTest, TheSKeySavesTheProfile) {
    Start(1);
    View(0).profile()->coin = 77;
    cluster->engine(0).Get<Input>().FeedKeyPress("S");
    cluster->Step();
    // The value was changed in memory only, so finding 77 in the raw store proves that the key
    // press wrote it.
    auto saved = cluster->engine(0).Get<SaveStoreModule>().store().LoadRaw("data");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["coin"], 77);
}

TEST_F(LobbyMatchmakingTest, CheckAllFriendsListsSavedFriendsAndMarksTheAnsweredOnes) {
    Start(2, {{"friends", {"bbbbb", "zzzzz"}}}, 1);
    // "bbbbb" is one of the two fixed ids; the second client is online under it.
    ASSERT_TRUE(cluster->net(1).Connect("bbbbb", "Bee"));
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(1).IsConnected(); }));
    Run(0, [&] { Lobby(0).CheckAllFriends(); });
    GameObject* list = View(0).Find("UI/Friends");
    ASSERT_EQ(list->transform().childCount(), 2);
    auto status = [&](int i) {
        // The text sits on a child of the entry, as the TestFriend template lays it out. The child
        // is looked up on every call, so the wait below sees the current text.
        return list->transform().GetChild(i)->gameObject().GetComponentInChildren<Text>(true)->text;
    };
    ASSERT_TRUE(cluster->StepUntil([&] { return status(0) == "bbbbb 접속중"; }, 2)) << status(0);
    EXPECT_EQ(list->transform().GetChild(0)->gameObject().name(), "bbbbb");
    // The scene's fixed ids are "aaaaa" and "bbbbb"; "zzzzz" is not among them, so its text stays
    // empty as in the template.
    EXPECT_EQ(status(1), "");  // not asked about: keeps what its entry showed
}

TEST_F(LobbyMatchmakingTest, SharingCopiesTheInvitationAndThanksOncePerDay) {
    Start(1);
    LobbyView v = View(0);
    Run(0, [&] { Lobby(0).ShareURL(); });
    Device& device = cluster->engine(0).Get<Device>();
    ASSERT_EQ(device.sharedTexts().size(), 1u);
    EXPECT_EQ(device.sharedTexts()[0],
              "nick 0님이 게임에 초대하셨습니다.\nnick 0님의 친구 ID : id000\nhttps://store.example/kelvane");
    EXPECT_TRUE(v.profile()->firstShare);
    EXPECT_TRUE(v.profile()->shareToday);
    EXPECT_TRUE(v.Showing("UI/Thanks"));
    EXPECT_EQ(v.Label("UI/Share"), "Share");
    // The window is closed by hand so that the second share can show a difference: the text is
    // shared again, but shareToday is already set and the window stays closed.
    v.Find("UI/Thanks")->SetActive(false);
    Run(0, [&] { Lobby(0).ShareURL(); });
    EXPECT_EQ(device.sharedTexts().size(), 2u);
    EXPECT_FALSE(v.Showing("UI/Thanks"));
}

TEST_F(LobbyMatchmakingTest, ThreePlayersPlayAStageAndComeBackToTheLobby) {
    Start(3);
    for (int i = 0; i < 3; ++i) Join(i);
    cluster->StepSeconds(0.6);
    Run(0, [&] { Lobby(0).LoadLevel(); });
    ASSERT_TRUE(cluster->StepUntil([&] { return AllInScene(3, "Level"); }));
    cluster->StepFrames(3);
    auto players = cluster->client(2).Players();
    ASSERT_EQ(players.size(), 3u);
    // Three members split as 3 / 2 = 1 against two, so only the first is on team 1.
    EXPECT_EQ(IntProp(players[0], "team"), 1);
    EXPECT_EQ(IntProp(players[1], "team"), 0);
    EXPECT_EQ(IntProp(players[2], "team"), 0);
    // The match ends: every client leaves the room and goes back to the lobby by name.
    for (int i = 0; i < 3; ++i) {
        cluster->client(i).LeaveRoom();
        cluster->engine(i).scenes().LoadScene("SelectCharacter");
    }
    // Leaving and loading finish over the following steps, and at different times. All three
    // conditions are needed: the new scene's lobby exists, its join button works, and the service
    // has taken the client back into its lobby.
    ASSERT_TRUE(cluster->StepUntil([&] {
        for (int i = 0; i < 3; ++i)
            if (!View(i).lobby() || !View(i).Interactable("UI/Join") || !cluster->client(i).InLobby()) return false;
        return true;
    }));
    EXPECT_TRUE(AllInScene(3, "SelectCharacter"));
    // A new room works as before.
    Join(1);
    Join(2);
    cluster->StepSeconds(0.6);
    EXPECT_EQ(cluster->client(2).RoomName(), cluster->client(1).RoomName());
    EXPECT_EQ(View(2).Label("UI/Names"), "nick 1, nick 2");
}

}  // namespace

// Computer players: offered to the master of a random room nobody joins, once per room; a
// person arriving in time means no offer; the setting takes the offer without asking.
TEST_F(LobbyMatchmakingTest, AnEmptyRandomRoomOffersComputerPlayersOnce) {
    Start(2);
    // Reads whether computer players were accepted, not whether the question is on screen; the two
    // are checked apart below.
    auto offer = [&](int i) { return Lobby(i).fillWithBots; };
    Run(0, [&] { Lobby(0).botOffer = View(0).Find("UI/Thanks"); });  // any window of the test lobby
    Join(0);
    // One second before the delay nothing may show. The next 1.6 seconds bring the time to the
    // delay plus 0.6, which leaves a little room for the window to appear.
    cluster->StepSeconds(Lobby(0).botOfferDelay - 1);
    EXPECT_FALSE(View(0).Showing("UI/Thanks"));
    cluster->StepSeconds(1.6);
    EXPECT_TRUE(View(0).Showing("UI/Thanks"));
    EXPECT_FALSE(offer(0));
    Run(0, [&] { Lobby(0).FillWithBots(); });
    EXPECT_TRUE(offer(0));
    EXPECT_FALSE(View(0).Showing("UI/Thanks"));
    // Leaving forgets the answer; a room with somebody else in it never offers.
    Run(0, [&] { Lobby(0).LeaveRoom(); });
    EXPECT_FALSE(offer(0));
    Join(0);
    Join(1);
    // Client 1 came in before the delay ran out, so even a full delay plus a second brings no
    // question.
    cluster->StepSeconds(Lobby(0).botOfferDelay + 1);
    EXPECT_FALSE(View(0).Showing("UI/Thanks"));
    EXPECT_FALSE(offer(0));
}

TEST_F(LobbyMatchmakingTest, TheSettingFillsWithoutAskingButNotAPrivateRoom) {
    Start(2);
    for (int i = 0; i < 2; ++i) Run(i, [&] { Lobby(i).autoFillBots = true; });
    Join(0);
    cluster->StepSeconds(Lobby(0).botOfferDelay + 0.6);
    EXPECT_TRUE(Lobby(0).fillWithBots);
    // Client 1 has the same setting switched on, so the private room is the only reason left for
    // it to get no computer players.
    Run(1, [&] { Lobby(1).ConnectPrivateRoom("id001"); });
    cluster->StepSeconds(Lobby(0).botOfferDelay + 1);
    EXPECT_TRUE(cluster->client(1).InRoom());
    EXPECT_FALSE(Lobby(1).fillWithBots);
}

TEST_F(LobbyMatchmakingTest, ComputerPlayersFillToEvenSidesWithRoomForLatePersons) {
    // The index is the number of people and the value the total of seats to fill, people included:
    // 3 people give 4, so one computer player, and 5 give 6. Nobody gives 0, and a full room of 6
    // adds none.
    const int expected[] = {0, 4, 4, 4, 4, 6, 6};
    for (int people = 0; people <= 6; ++people)
        EXPECT_EQ(LobbyManager::ComputerSeatTarget(people), expected[people]) << people;
}

TEST_F(LobbyMatchmakingTest, PlayWithoutAConnectionSaysWhyAndTheLineGoesWhenItComesBack) {
    Start(1);
    cluster->client(0).Disconnect();
    Run(0, [&] { Lobby(0).Connect(); });
    const std::string why = LobbyManager::NotConnectedText(View(0).profile()->korean());
    EXPECT_EQ(View(0).Label("UI/Info"), why);
    EXPECT_FALSE(cluster->client(0).InRoom());
    // The test never reconnects by itself; the lobby does so while the cluster steps.
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->client(0).InLobby(); }));
    EXPECT_EQ(View(0).Label("UI/Info"), "");
    // The tutorial button says the same.
    cluster->client(0).Disconnect();
    Run(0, [&] { Lobby(0).GoToTutorial(); });
    EXPECT_EQ(View(0).Label("UI/Info"), why);
}

TEST_F(LobbyMatchmakingTest, ANicknameChosenAfterConnectingIsTheOneTheRoomShows) {
    Start(2);
    // By now the client already holds "nick 0" as its nickname property, so the join has to read
    // the profile again. Client 1's label is checked because it shows what was actually sent.
    View(0).profile()->nickName = "Mina";  // the first run's window, after the lobby was joined
    Join(0);
    Join(1);
    cluster->StepSeconds(1.1);
    EXPECT_EQ(View(1).Label("UI/Names"), "Mina, nick 1");
}

TEST_F(LobbyMatchmakingTest, ALostConnectionInAStageIsExplainedAndRetryGoesBackToTheLobby) {
    Start(1);
    Join(0);
    Run(0, [&] { Lobby(0).LoadLevel(); });
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->engine(0).scenes().activeName().rfind("Level", 0) == 0; }));
    auto* transport = dynamic_cast<net::LocalTransport*>(cluster->client(0).Transport());
    ASSERT_NE(transport, nullptr);
    // The link dies and stays dead: the client tries for its window, saying so, then gives up.
    cluster->client(0).SetRejoinWindow(2);
    // Traffic is stopped before the disconnect; in the other order the client could reconnect at
    // once and the alert would never come up.
    transport->DropTrafficForTesting(true);
    transport->ForceDisconnect();
    NativeAlert& alerts = cluster->engine(0).Get<NativeAlert>();
    ASSERT_TRUE(cluster->StepUntil([&] { return alerts.isShowing(); }, 1));
    EXPECT_EQ(alerts.current()->title, ConnectionWatch::ReconnectingTitle(false));
    EXPECT_TRUE(alerts.current()->buttons.empty());
    // The limit of 3 leaves room for the rejoin window of 2 to run out. The title is compared with
    // the English reconnecting text, so any other title ends the wait and the next check names the
    // right one.
    ASSERT_TRUE(cluster->StepUntil([&] { return alerts.current()->title != "reconnecting…"; }, 3));
    EXPECT_EQ(alerts.current()->title, "connection to the server lost");
    EXPECT_EQ(alerts.current()->buttons, std::vector<std::string>{"Retry"});
    cluster->StepFrames(3);
    EXPECT_EQ(alerts.pending(), 1u);  // one alert, however many drops follow
    Run(0, [&] { alerts.Press(0); });
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->engine(0).scenes().activeName() == "SelectCharacter"; }));
    EXPECT_TRUE(cluster->StepUntil([&] { return cluster->client(0).InLobby(); }));
}

TEST_F(LobbyMatchmakingTest, ALinkThatComesBackInTimeOnlySaysReconnectingMeanwhile) {
    Start(1);
    Join(0);
    Run(0, [&] { Lobby(0).LoadLevel(); });
    ASSERT_TRUE(cluster->StepUntil([&] { return cluster->engine(0).scenes().activeName().rfind("Level", 0) == 0; }));
    const std::string stage = cluster->engine(0).scenes().activeName();
    auto* transport = dynamic_cast<net::LocalTransport*>(cluster->client(0).Transport());
    ASSERT_NE(transport, nullptr);
    transport->DropTrafficForTesting(true);
    transport->ForceDisconnect();
    NativeAlert& alerts = cluster->engine(0).Get<NativeAlert>();
    ASSERT_TRUE(cluster->StepUntil([&] { return alerts.isShowing(); }, 1));
    EXPECT_EQ(alerts.current()->title, "reconnecting…");
    EXPECT_EQ(ConnectionWatch::ReconnectingTitle(true), "다시 연결하는 중…");
    cluster->StepSeconds(1);
    transport->DropTrafficForTesting(false);
    // Traffic is back after one second, inside the client's normal rejoin window, so the alert has
    // to go away without a press.
    ASSERT_TRUE(cluster->StepUntil([&] { return !alerts.isShowing(); }, 5));
    EXPECT_TRUE(cluster->client(0).InRoom());
    EXPECT_EQ(cluster->engine(0).scenes().activeName(), stage);
    // An outage that was bridged does not count as a drop; the member also kept its room and its
    // stage above.
    EXPECT_EQ(cluster->engine(0).Get<ConnectionWatch>().drops(), 0);
}
