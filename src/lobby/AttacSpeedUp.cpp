#include "lobby/AttacSpeedUp.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "profile/PlayerData.h"

namespace kelvane {

void AttacSpeedUp::Reflect(TypeBuilder<AttacSpeedUp>& t) {
    t.Field("valueText", &AttacSpeedUp::valueText);
    t.Message("CheckAttackSpeedEnable", &AttacSpeedUp::CheckAttackSpeedEnable);
}

// The profile loads on its own first frame: look once every first frame of the scene has run.
void AttacSpeedUp::Start() { StartRoutine("Check", CheckAfterLoad()); }

Routine AttacSpeedUp::CheckAfterLoad() {
    co_await NextFrame();
    CheckAttackSpeedEnable();
}

void AttacSpeedUp::CheckAttackSpeedEnable() {
    const PlayerData* data = engine().FindObjectOfType<PlayerData>(true);
    if (data && data->attackSpeed > 19) gameObject().SetActive(false);
}

}  // namespace kelvane
