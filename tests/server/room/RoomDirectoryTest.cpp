#include "server/room/RoomDirectory.h"

#include <gtest/gtest.h>

namespace kelvane::server {
namespace {

RoomDirectoryLimits Limits() {
    RoomDirectoryLimits l;
    l.maxPeers = 2;
    l.maxRooms = 3;
    l.maxRoomBytes = 100;
    return l;
}

TEST(RoomDirectoryTest, NewRoomsGoToTheLeastLoadedWorkerAndANameLivesOnOne) {
    RoomDirectory d(3, Limits());
    EXPECT_EQ(d.Place("a", 0).worker, 0);
    EXPECT_EQ(d.Place("b", 0).worker, 1);
    // Asking again finds the reservation, from any worker.
    EXPECT_EQ(d.Place("a", 1).worker, 0);
    EXPECT_TRUE(d.Place("a", 1).existed);
    EXPECT_EQ(d.Find("b", 1), 1);
    EXPECT_EQ(d.ClaimRoom("b", 0, 1), RoomDirectory::Claim::Taken);  // placed on worker 1
    EXPECT_EQ(d.ClaimRoom("b", 1, 1), RoomDirectory::Claim::Ok);
    EXPECT_EQ(d.ClaimRoom("b", 1, 1), RoomDirectory::Claim::Taken);  // created already
    // A room created where it was not placed (a worker's own generated name) counts too.
    EXPECT_EQ(d.ClaimRoom("c", 2, 1), RoomDirectory::Claim::Ok);
    EXPECT_EQ(d.RoomsOn(2), 1u);
    // A reservation nobody took up is forgotten.
    EXPECT_EQ(d.Find("a", 100), -1);
    EXPECT_EQ(d.RoomsOn(0), 0u);
    d.RoomClosed("b");
    EXPECT_EQ(d.Find("b", 100), -1);
    EXPECT_EQ(d.Place("d", 100).worker, 0);
}

TEST(RoomDirectoryTest, TheServerWideLimitsHoldOverEveryWorker) {
    RoomDirectory d(2, Limits());
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(d.ClaimRoom(name, 1, 0), RoomDirectory::Claim::Ok);
    EXPECT_EQ(d.ClaimRoom("d", 0, 0), RoomDirectory::Claim::TooManyRooms);
    d.RoomClosed("a");
    EXPECT_EQ(d.ClaimRoom("d", 0, 0), RoomDirectory::Claim::Ok);

    EXPECT_TRUE(d.TakePeer());
    EXPECT_TRUE(d.TakePeer());
    EXPECT_FALSE(d.TakePeer());
    d.ReleasePeer();
    EXPECT_TRUE(d.TakePeer());

    EXPECT_TRUE(d.ChargeBytes(60));
    EXPECT_FALSE(d.ChargeBytes(41));
    d.ReleaseBytes(60);
    EXPECT_TRUE(d.ChargeBytes(100));
}

TEST(RoomDirectoryTest, RandomJoinsTakeTheOldestJoinableRoomAndFriendsAreFoundAnywhere) {
    RoomDirectory d(2, Limits());
    EXPECT_EQ(d.FirstJoinable(), -1);
    d.ClaimRoom("old", 0, 0);
    d.ClaimRoom("new", 1, 0);
    d.RoomState("new", true);
    EXPECT_EQ(d.FirstJoinable(), 1);
    d.RoomState("old", true);
    EXPECT_EQ(d.FirstJoinable(), 0);
    d.RoomState("old", false);  // full or closed
    EXPECT_EQ(d.FirstJoinable(), 1);
    d.RoomClosed("new");
    EXPECT_EQ(d.FirstJoinable(), -1);

    d.UserOnline("ann", +1);
    d.UserOnline("ann", +1);  // on her way from one worker to another
    d.UserInRoom("ann", "old");
    d.UserOnline("ann", -1);
    EXPECT_TRUE(d.PresenceOf("ann").online);
    EXPECT_EQ(d.PresenceOf("ann").room, "old");
    d.UserOnline("ann", -1);
    EXPECT_FALSE(d.PresenceOf("ann").online);
}

}  // namespace
}  // namespace kelvane::server
