/*
 * Sets up the object's whole life at activation: one sequence for the pop and the fade, and a
 * separate delayed call for the removal, counted from the same moment, so the removal does not
 * wait for the sequence.
 */
#include "monsters/Trap.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void Trap::Reflect(TypeBuilder<Trap>& t) { t.Field("timer", &Trap::timer); }

void Trap::OnEnable() {
    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    const bool mine = IsMine();

    Sequence seq = CreateSequence();
    seq.Append(DOScale(transform(), 0.3f, 0.2f)).Append(DOScale(transform(), 0.2f, 0.3f));
    if (auto* sprite = GetComponent<SpriteRenderer>()) {
        const ObjectId spriteId = sprite->id();
        // Both accessors look the sprite up by id on each use, so a fade that outlives the sprite
        // reads a default colour and writes nothing.
        auto get = [e, spriteId] {
            auto* s = dynamic_cast<SpriteRenderer*>(e->FindComponent(spriteId));
            return s ? s->color : Color{};
        };
        auto set = [e, spriteId](Color c) {
            if (auto* s = dynamic_cast<SpriteRenderer*>(e->FindComponent(spriteId))) s->color = c;
        };
        seq.Append(DOFade(get, set, mine ? kOwnerAlpha : kOthersAlpha, kFadeSeconds, spriteId));
    }
    seq.SetTarget(self);

    DelayedCall(timer, [e, self] {
        GameObject* me = e->FindObject(self);
        if (!me || me->isDestroyed()) return;
        DOScale(me->transform(), 0.0f, kShrinkSeconds);
        auto* id = me->GetComponent<NetworkIdentity>();
        // Every copy shrinks, but the network destroy comes from the owner alone.
        if (id && id->IsMine())
            if (auto* rt = e->Find<NetworkRuntime>()) rt->Destroy(me);
    }).SetTarget(self);
}

}  // namespace kelvane
