// Chat identity bindings: new ones hold at once and reach the file in one batch per flush.
#include <gtest/gtest.h>

#include "platform/save/TempDir.h"
#include "server/chat/ChatIdentityStore.h"

using kelvane::chat::ChatIdentityStore;
using Result = ChatIdentityStore::Result;

TEST(ChatIdentityStoreTest, BindingsHoldAtOnceAndReachTheFileOnFlush) {
    kelvane::testing::TempDir dir;
    const std::string path = dir / "identities.db";
    ChatIdentityStore store(path);
    ASSERT_TRUE(store.IsOpen()) << store.lastError();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(store.Check("U" + std::to_string(i), "secret-0123456789abcdef"), Result::Bound);
    EXPECT_EQ(store.Pending(), 1000u);
    // Before they are written, the bindings already decide.
    EXPECT_EQ(store.Check("U7", "secret-0123456789abcdef"), Result::Matched);
    EXPECT_EQ(store.Check("U7", "another-secret-0123456"), Result::Mismatch);
    {
        ChatIdentityStore reader(path);
        EXPECT_FALSE(reader.Contains("U7"));
    }
    ASSERT_TRUE(store.Flush()) << store.lastError();
    EXPECT_EQ(store.Pending(), 0u);
    EXPECT_EQ(store.Check("U7", "another-secret-0123456"), Result::Mismatch);

    EXPECT_EQ(store.Check("LATE", "late-secret-0123456789"), Result::Bound);
    store.Close();  // writes what is still pending
    ChatIdentityStore reopened(path);
    EXPECT_EQ(reopened.Check("U999", "secret-0123456789abcdef"), Result::Matched);
    EXPECT_EQ(reopened.Check("LATE", "other-secret-0123456789"), Result::Mismatch);
    EXPECT_EQ(reopened.Pending(), 0u);
}
