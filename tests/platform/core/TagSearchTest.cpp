// Finding objects by tag: active objects of the world, in the order of a walk of it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/Engine.h"

using namespace kelvane;

namespace {

// Compares the engine's tag searches with a plain walk while a world is changed at random. Walk
// gives the reference order: an object before its children, children in sibling order, roots in
// the engine's order. An inactive object ends its branch, because nothing below it can be active
// in the hierarchy. Comparing whole vectors therefore checks the order as well as the members.
void Walk(GameObject* g, std::string_view tag, std::vector<GameObject*>& out) {
    if (!g->activeInHierarchy()) return;
    if (g->tag() == tag) out.push_back(g);
    for (Transform* c : g->transform().children()) Walk(&c->gameObject(), tag, out);
}

std::vector<GameObject*> Expected(Engine& e, std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* r : e.roots()) Walk(r, tag, out);
    return out;
}

}  // namespace

// Random changes to a world (new objects, tags, parents, sibling order, activity, destruction)
// and after each, every tag's search agrees with a walk of the whole world.
TEST(TagSearchTest, MatchesAWalkOfTheWorldThroughChanges) {
    Engine e;
    // The fixed seed repeats the same sequence of changes, so the step number in a failure message
    // can be reached again.
    std::mt19937 rng(11);
    const char* tags[] = {"Ground", "Enemy", "Player", "Untagged"};
    // Holds ids and not pointers, since a destroyed object's id stays in the list and simply stops
    // resolving.
    std::vector<ObjectId> ids;
    auto pick = [&]() -> GameObject* {
        // Stale ids cost a try, so after eight misses the result is null and the callers below
        // have to cope with that.
        for (int tries = 0; tries < 8 && !ids.empty(); ++tries)
            if (GameObject* g = e.FindObject(ids[rng() % ids.size()])) return g;
        return nullptr;
    };
    for (int step = 0; step < 1500; ++step) {
        GameObject* g = pick();
        switch (rng() % 8) {
            case 0:
            case 1: {
                GameObject* parent = rng() % 3 ? pick() : nullptr;
                GameObject* n = e.CreateGameObject("n", parent ? &parent->transform() : nullptr);
                n->SetTag(tags[rng() % 4]);
                ids.push_back(n->id());
                break;
            }
            case 2:
                if (g) g->SetTag(tags[rng() % 4]);
                break;
            case 3:
                // A parent from below g would close a loop in the hierarchy, so such pairs are
                // skipped. One time in four the object becomes a root instead.
                if (GameObject* p = pick(); g && p && !p->transform().IsChildOf(g->transform()))
                    g->transform().SetParent(rng() % 4 ? &p->transform() : nullptr);
                break;
            case 4:
                if (g) g->transform().SetSiblingIndex(int(rng() % 4));
                break;
            case 5:
                if (g) g->SetActive(!g->activeSelf());
                break;
            case 6:
                if (g && rng() % 3 == 0) e.Destroy(g);
                break;
            default: e.Step(Engine::kHeadlessFrame); break;
        }
        for (const char* tag : tags) {
            ASSERT_EQ(e.FindGameObjectsWithTag(tag), Expected(e, tag)) << "step " << step << " tag " << tag;
            std::vector<GameObject*> all = Expected(e, tag);
            // The single search has to give the first object of the walk, or null if there is
            // none.
            ASSERT_EQ(e.FindWithTag(tag), all.empty() ? nullptr : all.front());
        }
    }
}
