/*
 * Decides whether one achievement row should look completed. Awake finds the background and the
 * check mark, and each OnEnable compares the row's flags with the profile through Reached and
 * changes the look only on a match.
 */
#include "lobby/Archievement.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "profile/PlayerData.h"

namespace kelvane {

void Archievement::Reflect(TypeBuilder<Archievement>& t) {
    t.Field("firstWin", &Archievement::firstWin)
        .Field("firstLose", &Archievement::firstLose)
        .Field("firstShare", &Archievement::firstShare)
        .Field("addFriend", &Archievement::addFriend)
        .Field("getGround100", &Archievement::getGround100)
        .Field("getGround1000", &Archievement::getGround1000)
        .Field("getGround10000", &Archievement::getGround10000)
        .Field("win10", &Archievement::win10)
        .Field("win100", &Archievement::win100)
        .Field("lose10", &Archievement::lose10)
        .Field("lose100", &Archievement::lose100)
        .Field("kill100Enemy", &Archievement::kill100Enemy)
        .Field("complete", &Archievement::complete)
        .Field("completeSecond", &Archievement::completeSecond);
}

void Archievement::Awake() {
    image = GetComponent<Image>();
    // Child indexes start at 0, so 1 is the second child. With no such child checkImage stays null
    // and OnEnable only colours the background.
    Transform* second = transform().GetChild(1);
    checkImage = second ? &second->gameObject() : nullptr;
}

// Pairs each row flag with the profile value it stands for. Only firstWin is worked out here, from
// winCount; the others read a flag the profile already holds. A new goal needs its field, its
// Reflect entry and a pair in this table.
bool Archievement::Reached(const PlayerData& p) const {
    const std::pair<bool, bool> goals[] = {
        {firstWin, p.winCount > 0},
        {firstLose, p.firstLose},
        {firstShare, p.firstShare},
        {addFriend, p.addFriend},
        {getGround100, p.getGround100},
        {getGround1000, p.getGround1000},
        {getGround10000, p.getGround10000},
        {win10, p.getTenWinBonus},
        {win100, p.hundredWin},
        {lose10, p.tenLose},
        {lose100, p.hundrenLose},
        {kill100Enemy, p.kill100Enemy},
        {complete, p.complete},
        {completeSecond, p.completeSecond},
    };
    // One match is enough: a row with win10 and win100 set counts as reached when only
    // getTenWinBonus is true. A row with no flag set is never reached.
    for (auto [selected, reached] : goals)
        if (selected && reached) return true;
    return false;
}

// Without a profile the row keeps its current look, just as it does for an unreached goal.
void Archievement::OnEnable() {
    const PlayerData* p = engine().FindObjectOfType<PlayerData>(true);
    if (!p || !Reached(*p)) return;
    if (checkImage) checkImage->SetActive(true);
    if (image) image->color = Color{0, 1, 0, 1};
}

}  // namespace kelvane
