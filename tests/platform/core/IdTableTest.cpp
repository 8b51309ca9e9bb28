// The id table behind the engine's object and component lookups.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "platform/core/IdTable.h"

using namespace kelvane;

// Adds and removes in a random order, many in the same probe runs (ids handed out in sequence and
// a few from far apart), and checks every lookup against a plain map after each change.
TEST(IdTableTest, AgreesWithAMapThroughGrowthAndRemovals) {
    IdTable<int> table;
    std::map<uint64_t, int> model;
    std::mt19937_64 rng(3);
    uint64_t next = 1;
    for (int step = 0; step < 20000; ++step) {
        const bool add = model.empty() || rng() % 3 != 0;
        if (add) {
            const uint64_t id = rng() % 8 == 0 ? (rng() | 1) : next++;
            const int value = int(rng() % 1000);
            table.Set(id, value);
            model[id] = value;
        } else {
            auto it = model.begin();
            std::advance(it, long(rng() % model.size()));
            EXPECT_EQ(table.Take(it->first), it->second);
            model.erase(it);
        }
        ASSERT_EQ(table.size(), model.size());
        if (step % 97 == 0)
            for (const auto& [id, value] : model) {
                const int* found = table.Find(id);
                ASSERT_NE(found, nullptr) << id;
                ASSERT_EQ(*found, value);
            }
    }
    for (uint64_t id = 1; id < next + 100; ++id) EXPECT_EQ(table.Find(id) != nullptr, model.count(id) == 1) << id;
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Take(next + 5), 0);  // absent: nothing changes
    EXPECT_EQ(table.size(), model.size());
}

TEST(IdTableTest, OwnsMoveOnlyValuesAndHandsThemBack) {
    IdTable<std::unique_ptr<int>> table;
    table.Set(5, std::make_unique<int>(50));
    table.Set(6, std::make_unique<int>(60));
    table.Set(5, std::make_unique<int>(55));  // replaces
    EXPECT_EQ(**table.Find(5), 55);
    std::unique_ptr<int> taken = table.Take(5);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 55);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_EQ(**table.Find(6), 60);
    table.Clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.Find(6), nullptr);
}
