/*
 * Chains two scale tweens and ends by replacing the object over the network. The tweens run
 * wherever the object is enabled, but only the owner gets past the IsMine check to create and
 * destroy.
 */
#include "presentation/ScaleDown.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void ScaleDown::Reflect(TypeBuilder<ScaleDown>& t) { t.Field("effectPrefab", &ScaleDown::effectPrefab); }

void ScaleDown::OnEnable() {
    Engine* e = &engine();
    // The callbacks keep the id, not a pointer, because the object may be gone before the tweens
    // end; each looks it up again and stops if it is missing.
    const ObjectId self = gameObject().id();
    DOScale(transform(), 7.0f, 0.25f).OnComplete([e, self] {
        GameObject* g = e->FindObject(self);
        if (!g) return;
        DOScale(g->transform(), 0.0f, 1.0f).OnComplete([e, self] {
            GameObject* o = e->FindObject(self);
            auto* me = o ? o->GetComponent<ScaleDown>() : nullptr;
            if (!me || !me->IsMine()) return;
            NetworkRuntime& net = e->Get<NetworkRuntime>();
            if (!me->effectPrefab.empty()) net.Instantiate(me->effectPrefab, o->transform().position(), {});
            net.Destroy(o);
        });
    });
}

}  // namespace kelvane
