/*
 * Runs two independent timelines from each activation: a chain of scale tweens and a lifetime
 * timer. The chain ends after 0.25 + 0.25 + 1.5 = 2 s, which leaves 1.2 s before the owner removes
 * the object. Callbacks carry ids and look the objects up again, since either may be destroyed in
 * between.
 */
#include "presentation/LocalScaleUpAndDown.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void LocalScaleUpAndDown::Reflect(TypeBuilder<LocalScaleUpAndDown>& t) { t.Field("col", &LocalScaleUpAndDown::col); }

void LocalScaleUpAndDown::Awake() { col = GetComponent<CircleCollider2D>(); }

void LocalScaleUpAndDown::OnEnable() {
    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    // Id 0 stands for having no child; the lookups by this id are then expected to find nothing.
    const ObjectId child = transform().childCount() > 0 ? transform().GetChild(0)->gameObject().id() : 0;
    if (GameObject* c = e->FindObject(child)) {
        c->SetActive(false);
        c->transform().SetPosition({10, 10, 0});
    }
    DOScale(transform(), 0.6f, 0.25f).OnComplete([e, self, child] {
        GameObject* g = e->FindObject(self);
        // Ends the chain here, so the child is not shown for an object that is gone.
        if (!g) return;
        DOScale(g->transform(), 0.3f, 0.25f).OnComplete([e, self, child] {
            if (GameObject* c = e->FindObject(child)) c->SetActive(true);
            DelayedCall(1.5f, [e, self] {
                if (GameObject* o = e->FindObject(self))
                    if (auto* sprite = o->GetComponent<SpriteRenderer>()) sprite->SetEnabled(false);
            }).SetTarget(self);
        });
    });
    DelayedCall(kLifeSeconds, [e, self] {
        GameObject* g = e->FindObject(self);
        // Ownership is tested when the timer fires, not at activation.
        auto* me = g ? g->GetComponent<LocalScaleUpAndDown>() : nullptr;
        if (me && me->IsMine()) e->Get<NetworkRuntime>().Destroy(g);
    }).SetTarget(self);
}

}  // namespace kelvane
